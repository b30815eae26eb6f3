// Scripted message boxes and file dialogs: records every message, answers file dialogs from queues.
#pragma once

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "dialog/ui_prompts.h"

// Plain and detailed messages go into one list, in the order shown, while save and open dialogs
// each draw on their own queue, which a test fills before the dialog is asked for.
class FakePrompts : public TUiPrompts {
public:
    struct Message {
        std::string Text;
        TMessageIcon Icon;
        std::string Detail;  // empty for a message without detail
    };
    std::vector<Message> Messages;
    std::deque<std::optional<std::string>> SaveAnswers;  // empty queue: cancel
    std::deque<std::optional<std::string>> OpenAnswers;

    void ShowMessage(const std::string& text, TMessageIcon icon) override { Messages.push_back({text, icon, {}}); }
    void ShowDetailedMessage(const std::string& text, const std::string& detail, TMessageIcon icon) override
    {
        Messages.push_back({text, icon, detail});
    }
    std::optional<std::string> AskSaveScriptName() override { return Next(SaveAnswers); }
    std::optional<std::string> AskOpenScriptName() override { return Next(OpenAnswers); }

private:
    // Uses up the caller's queue: with "a" and nullopt queued, successive calls give "a", a
    // cancel, then further cancels.
    static std::optional<std::string> Next(std::deque<std::optional<std::string>>& answers)
    {
        if (answers.empty()) return std::nullopt;
        // Copied first, because pop_front destroys the element front() refers to.
        auto answer = answers.front();
        answers.pop_front();
        return answer;
    }
};
