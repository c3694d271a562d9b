#pragma once
// The pop-up queue: reports wait here until the pop-up timer shows them, one per tick, so a burst
// of reports arrives one after another in the same pop-up window.

#include <cstddef>
#include <deque>
#include <functional>
#include <string>
#include <string_view>

namespace twinfold {

// Longest text a queued report keeps, in characters.
inline constexpr std::size_t kMaxPopupChars = 255;
// The pop-up timer's period.
inline constexpr int kPopupIntervalMs = 200;

// Leads the report of a run that did not happen (refused): the pop-up shows the warning picture
// beside it.
inline constexpr char kWarningPopupMark[] = "<!--warning-->";

// The first 255 characters of UTF-8 text. The cut falls between characters, never inside one,
// but it may fall inside a markup tag, which the pop-up then shows as text.
std::string CutPopupText(std::string_view text);

// "<b>" + text + "</b>".
std::string HtmlBold(std::string_view text);
// The text as one centred paragraph of full width.
std::string HtmlCentered(std::string_view text);

// The state of the pop-up timer: it runs only while reports wait.
class PopupPacer {
  public:
    using Display = std::function<void(const std::string& html)>;

    // Appends the cut text to the queue and switches the timer on.
    void Queue(std::deque<std::string>& queue, std::string_view text);
    // Switches the timer on when reports wait (they may have been queued behind its back).
    void Wake(const std::deque<std::string>& queue);

    // One timer tick: shows the oldest report (centred) and removes it; a failing display is
    // swallowed and the report is removed all the same. The timer goes off once the queue is
    // empty. Returns true when a report was taken.
    bool Tick(std::deque<std::string>& queue, const Display& display);

    bool Running() const { return running_; }

  private:
    bool running_ = false;
};

}  // namespace twinfold
