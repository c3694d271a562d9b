#pragma once
// Boxes that answer by themselves and sounds that make none, for the window's tests and
// benchmarks: nothing may wait for a person there. The recording pair also keeps what was asked.

#include <deque>
#include <vector>

#include "ui/message_box.h"
#include "ui/sounds.h"

namespace twinfold::testing {

class SilentBoxes final : public ui::BoxPresenter {
  public:
    ui::BoxAnswer Show(const ui::BoxRequest&) override { return ui::BoxAnswer::Yes; }
    void SetButtonTexts(const ui::ButtonTexts&) override {}
};

class SilentSounds final : public ui::SoundPlayer {
  public:
    void Play(ui::SoundKind) override {}
};

// Keeps every box shown; answers from `answers` in turn, then Ok to an Ok box and Yes otherwise.
class RecordingBoxes final : public ui::BoxPresenter {
  public:
    ui::BoxAnswer Show(const ui::BoxRequest& request) override {
        shown.push_back(request);
        if (answers.empty())
            return request.buttons == ui::BoxButtons::Ok ? ui::BoxAnswer::Ok : ui::BoxAnswer::Yes;
        const ui::BoxAnswer answer = answers.front();
        answers.pop_front();
        return answer;
    }
    void SetButtonTexts(const ui::ButtonTexts& t) override { texts = t; }
    std::vector<ui::BoxRequest> shown;
    std::deque<ui::BoxAnswer> answers;
    ui::ButtonTexts texts;
};

class RecordingSounds final : public ui::SoundPlayer {
  public:
    void Play(ui::SoundKind kind) override { played.push_back(kind); }
    std::vector<ui::SoundKind> played;
};

}  // namespace twinfold::testing
