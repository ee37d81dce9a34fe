#include "fakes.h"

MsgResult FakeDialogs::message(QWidget*, const QString& text, const QString& title, MsgButtons buttons,
                               MsgIcon icon) {
    messages.push_back({text, title, buttons, icon});
    if (onMessage)
        onMessage(messages.back());
    if (!messageAnswers.empty()) {
        const MsgResult r = messageAnswers.front();
        messageAnswers.pop_front();
        return r;
    }
    return buttons == MsgButtons::YesNo ? MsgResult::Yes : MsgResult::Ok;
}

QString FakeDialogs::inputBox(QWidget*, const QString& prompt, const QString& title, const QString& defaultText) {
    inputs.push_back({prompt, title, defaultText});
    if (onInput)
        onInput(inputs.back());
    if (inputAnswers.empty())
        return {};
    const QString r = inputAnswers.front();
    inputAnswers.pop_front();
    return r;
}

QString FakeDialogs::openFile(QWidget*, const QString& filter) {
    openFilters.push_back(filter);
    if (openAnswers.empty())
        return {};
    const QString r = openAnswers.front();
    openAnswers.pop_front();
    return r;
}

QString FakeDialogs::saveFile(QWidget*, const QString& proposedName, const QString& defaultExt) {
    saveRequests.emplace_back(proposedName, defaultExt);
    if (saveAnswers.empty())
        return {};
    const QString r = saveAnswers.front();
    saveAnswers.pop_front();
    return r;
}

QStringList FakeDialogs::messageTexts() const {
    QStringList out;
    for (const auto& m : messages)
        out << m.text;
    return out;
}

void FakeDialogs::clear() {
    messages.clear();
    inputs.clear();
    openFilters.clear();
    saveRequests.clear();
    beeps = 0;
}
