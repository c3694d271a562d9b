#pragma once
// What the file system of a destination can keep: removable drives formatted FAT or exFAT
// ignore letter case, refuse some names, keep no permission bits, links or owners, keep local
// time and (FAT) no file of 4 GiB or more. Found without writing anything.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/case_merges.h"

namespace twinfold::platform {

struct VolumeTraits {
    std::string type;          // as the mount table names it ("exfat", "vfat", "ext4"...)
    bool ignoresCase = false;  // "Name.txt" and "name.txt" are one entry
    // Names follow the rules of FAT and exFAT: no : * ? " < > | \ or control characters, no
    // trailing dot or blank, at most 255 UTF-16 units, valid UTF-8.
    bool windowsNames = false;
    // Times are kept in local time (FAT), so a change of daylight saving time or of zone
    // shifts every stored time by an hour.
    bool localTime = false;
    // Times are kept only from 1980 to 2107 (local time), as FAT and exFAT date fields allow;
    // the drive stores another time for a file dated outside.
    bool dosTimeRange = false;
    bool keepsPermissionBits = true;
    bool keepsLinks = true;
    // Owners and groups are compared and kept: the drive keeps them and the process may set
    // them (root).
    bool keepsOwners = false;
    // Asked, the drive refused an owner given by root (a share's ordinary account).
    bool refusesOwners = false;
    bool keepsExtendedAttributes = true;  // extended attributes and ACLs
    // A time set on a link lands on the link itself. sshfs follows the link whatever it is
    // told, so there a link's time is never set and links are compared by their target.
    bool keepsLinkTimes = true;
    // The finest step in which the drive keeps a time, in nanoseconds: FAT two seconds, exFAT
    // ten milliseconds, a share or a driver in user space (asked over a protocol that may keep
    // whole seconds only) one second, a local drive of Linux's own kinds the nanosecond.
    int64_t timeStepNsec = 1;
    int64_t maxFileSize = -1;  // bytes a file may have at most; -1 when there is no such limit
    // On a drive that ignores case: which letters its own up-case table takes for one, asked
    // of the drive. Null: every letter that folds equal is taken for one.
    std::shared_ptr<CaseMerges> caseMerges;
};

// Whether setting permission bits failed because the file system cannot keep them at all
// (FAT, some network and user-space file systems), not because of the one file.
bool ModesNeverKept(int error);

// Whether the file system is reached over a network or through a driver in user space (FUSE):
// such drives are asked what they keep, where a kernel file system is known by its type.
bool IsNetworkOrUserSpace(const std::string& type);

// Asks the drive of the open folder, with a dangling link made there and removed again,
// whether a time set on a link without following it lands on the link. Empty when no link
// could be made there.
std::optional<bool> ProbeLinkTimes(int folder);

// Asks the drive of the open folder, with a file made there and removed again, whether it
// takes an owner given away by this (root) process: a share whose account is an ordinary one
// refuses every owner. Empty when no file could be made there.
std::optional<bool> ProbeOwners(int folder);

// The rules that follow from a file system type alone (its letter case is a default only).
VolumeTraits TraitsOfType(const std::string& type);

// The traits of the file system holding `folder` (or its nearest existing ancestor). Whether it
// ignores case is looked up, where an existing name allows, by asking for that name in the other
// letter case; otherwise the type decides.
VolumeTraits DescribeVolumeOf(const std::string& folder);

}  // namespace twinfold::platform
