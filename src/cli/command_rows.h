#pragma once
// Rows of the language table that only the command line says. Most list several texts
// separated by "|" (RowPart); %1, %2 ... are filled in (FillIn).

namespace twinfold::cli {

// What did not read in the arguments: "unknown option %1|unexpected argument %1|option %1
// needs a value|the arguments do not read: %1".
constexpr int kUsageKindRow = 350;
// "%1; see '%2 --help'|unknown command %1; see 'twinfold --help'".
constexpr int kSeeHelpRow = 351;
// Folders missing from the arguments: "give exactly two folders, SOURCE and DEST|give SOURCE
// and DEST, and perhaps a PATH|the folders must not be empty|PATH names no entry inside the
// mirror".
constexpr int kGiveFoldersRow = 352;
// A value of the wrong kind: "%1 takes a whole number from %2 to %3|%1 takes a date ...|%1
// takes a folder", and --as-of's own.
constexpr int kTakesValueRow = 353;
constexpr int kAsOfValueRow = 354;
// "--max-delete takes ...|--keep-days and --keep-runs go with --versions".
constexpr int kDeletionOptionsRow = 355;
// "--versions and --trash ...: give one|--replace never sends the whole source to the Trash".
constexpr int kKeepWaysRow = 356;
// add and edit: "give the time ...|give either --days LIST or --date ...|give --days or --date,
// not both|give the number of one task|give what to change".
constexpr int kTaskFieldsRow = 357;
// "give the numbers of the tasks|... to remove|give task numbers or --all|--approve-deletions
// takes task numbers|no task number %1".
constexpr int kTaskNumbersRow = 358;
// restore: "PATH must lie inside ...|a path in a run folder names its run ...", then the first
// part of the next row: "the whole folder is restored as of a run: give --as-of".
constexpr int kRestorePathRow = 359;
// "...give --as-of|the date must read DD.MM.YYYY|%1 %2 has already passed ...|--days %1 does
// not name days".
constexpr int kWhenRow = 360;
// "the task has neither a weekday nor a date ...|added %1|removed %1".
constexpr int kTaskChangedRow = 361;
// The daemon: the window holds its data file (%1); the window closed it again (%1 the file,
// %2 the tasks) | the file changed on disk (the same); its start (%1 the file, %2 the tasks).
constexpr int kDaemonAsideRow = 362;
constexpr int kDaemonBackRow = 363;
constexpr int kDaemonStartRow = 364;
// sync --lang: "no language file %1|cannot read ... %1: %2|... %1 has an empty or too long line
// %2".
constexpr int kLanguageFileRow = 365;
// tasks --sizes on a terminal: "counting the folder sizes of task %1 of %2: %3".
constexpr int kCountingSizesRow = 366;
// The log's restores: "restore|restored %1|previous versions: %1 kept, %2 runs pruned (%3)".
constexpr int kLogRestoreRow = 367;
// Counted words, "one|few|many|other" (CountedWord): an entry, a run keeping versions.
constexpr int kEntriesCountRow = 368;
constexpr int kRunsCountRow = 369;
// versions: "%1, %2, %3 in %4|folder, %1, %2|%1, modified %2|no previous version of %1 is
// kept".
constexpr int kVersionsListRow = 370;
// prune: "would prune|pruned|free space|age|a run of this pair is going on; nothing pruned".
constexpr int kPruneRow = 371;
// restore: "cannot read %1: %2|no run %1 in %2|no previous version of %1 in %2|cannot write the
// run log %1: %2".
constexpr int kRestoreRefusalRow = 372;
// The big-deletion question's answers: "[y/N]|[y/N/all]|all|a".
constexpr int kDeletionAnswersRow = 373;
// A dry run standing for an unattended run that would hold its deletions back (then the
// question a run by hand would ask).
constexpr int kWouldHoldBackRow = 374;

// sync's plan and exclusions: "--list and --json go with --dry-run|give --list or --json, not
// both|cannot read --exclude-from %1: %2".
constexpr int kPlanOptionsRow = 386;

}  // namespace twinfold::cli
