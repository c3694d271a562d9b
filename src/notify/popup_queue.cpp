/*
 * Cuts report text to a character limit, wraps it in the pop-up's markup and paces the queue of
 * reports. Queue and Wake switch the timer flag on. Each Tick shows and removes one report and
 * switches the flag off once the queue runs dry. The queue belongs to the caller and is passed
 * into each call.
 */
#include "notify/popup_queue.h"

namespace twinfold {

namespace {

bool IsContinuationByte(char c) {
    // UTF-8 continuation bytes have the top bits 10; skipping them counts each character once, at
    // its lead byte.
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

}  // namespace

std::string CutPopupText(std::string_view text) {
    std::size_t characters = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (IsContinuationByte(text[i])) continue;
        // The cut happens at the lead byte of the 256th character, so a text of exactly 255
        // characters is kept whole.
        if (characters == kMaxPopupChars) return std::string(text.substr(0, i));
        ++characters;
    }
    return std::string(text);
}

std::string HtmlBold(std::string_view text) {
    return "<b>" + std::string(text) + "</b>";
}

std::string HtmlCentered(std::string_view text) {
    return "<div width=\"100%\"><p align=\"center\">" + std::string(text) + "</p></div>";
}

void PopupPacer::Queue(std::deque<std::string>& queue, std::string_view text) {
    queue.push_back(CutPopupText(text));
    running_ = true;
}

void PopupPacer::Wake(const std::deque<std::string>& queue) {
    if (!queue.empty()) running_ = true;
}

bool PopupPacer::Tick(std::deque<std::string>& queue, const Display& display) {
    if (queue.empty()) {
        running_ = false;
        return false;
    }
    const std::string html = HtmlCentered(queue.front());
    try {
        // An empty Display shows nothing, but the report is removed all the same.
        if (display) display(html);
    } catch (...) {
        // A report that cannot be shown is dropped; the ones behind it still come.
    }
    queue.pop_front();
    if (queue.empty()) running_ = false;
    return true;
}

}  // namespace twinfold
