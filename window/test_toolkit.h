// A Toolkit for tests: it shows nothing, records every message box and
// question, and answers each open dialog and question with the next reply of
// its script (Cancel when the script has run out). Window tests use it to drive Form1's handlers
// without a person at the screen; at least one test of each dialog uses QtToolkit.
#pragma once

#include <deque>
#include <filesystem>
#include <optional>
#include <vector>

#include "window/toolkit.h"

class ScriptedToolkit : public Toolkit {
public:
    struct OpenCall {
        std::filesystem::path folder;
        QString title;
    };

    void showMessage(const Message& message) override { boxes.push_back(message); }

    SaveAnswer askToSave(const QString& prompt, SaveBefore before) override
    {
        questions.push_back(prompt);
        befores.push_back(before);
        if (answers.empty())
            return SaveAnswer::Cancel;
        const SaveAnswer answer = answers.front();
        answers.pop_front();
        return answer;
    }

    std::optional<QString> getOpenFileName(
        const std::filesystem::path& folder, const QString& title) override
    {
        opens.push_back({ folder, title });
        if (replies.empty())
            return std::nullopt;
        std::optional<QString> reply = replies.front();
        replies.pop_front();
        return reply;
    }

    // The open dialog's answers, in order: a full path, or nullopt for Cancel.
    std::deque<std::optional<QString>> replies;
    // The answers to the questions whether to save first, in order (Cancel
    // when they have run out), and the questions asked.
    std::deque<SaveAnswer> answers;
    std::vector<QString> questions;
    std::vector<SaveBefore> befores;
    std::vector<Message> boxes;
    std::vector<OpenCall> opens;
};
