/*
 * FakeDialogs answers each Dialogs call in the same order: it first records the call in its public
 * vectors, runs any hook set for it, then takes the next scripted answer from the matching deque.
 * An empty queue gives the default answer, and once dismissed is set every box cancels. progress
 * appends a ProgressShown and returns a FakeProgress holding that record's index, so steps,
 * cancelling and closing are all written there. clear resets the records and beeps only.
 */
#include "fakes.h"

MsgResult FakeDialogs::message(QWidget*, const QString& text, const QString& title, MsgButtons buttons,
                               MsgIcon icon) {
    messages.push_back({text, title, buttons, icon});
    // The call is recorded before the hook runs, so the hook may read messages.back().
    if (onMessage)
        onMessage(messages.back());
    // After dismissAll the scripted answers are left in the queue.
    if (dismissed) return cancelAnswer(buttons);
    if (!messageAnswers.empty()) {
        const MsgResult r = messageAnswers.front();
        messageAnswers.pop_front();
        return r;
    }
    // With no answers left, a YesNo box gets Yes and any other box gets Ok.
    return buttons == MsgButtons::YesNo ? MsgResult::Yes : MsgResult::Ok;
}

QString FakeDialogs::inputBox(QWidget*, const QString& prompt, const QString& title, const QString& defaultText) {
    inputs.push_back({prompt, title, defaultText});
    if (onInput)
        onInput(inputs.back());
    // An empty text stands for a cancelled box. The hook still runs in that case.
    if (dismissed || inputAnswers.empty())
        return {};
    const QString r = inputAnswers.front();
    inputAnswers.pop_front();
    return r;
}

QString FakeDialogs::openFile(QWidget*, const QString& filter) {
    openFilters.push_back(filter);
    // open and save have no hook. An empty path means the dialog was cancelled.
    if (dismissed || openAnswers.empty())
        return {};
    const QString r = openAnswers.front();
    openAnswers.pop_front();
    return r;
}

QString FakeDialogs::saveFile(QWidget*, const QString& proposedName, const QString& defaultExt) {
    saveRequests.emplace_back(proposedName, defaultExt);
    if (dismissed || saveAnswers.empty())
        return {};
    const QString r = saveAnswers.front();
    saveAnswers.pop_front();
    return r;
}

namespace {

// Records into the FakeDialogs that made it; cancelled from the scripted step on.
class FakeProgress : public Progress {
  public:
    // The record is found by index, since the vector may grow and move its records when further
    // progress windows are made.
    FakeProgress(FakeDialogs& dialogs, size_t index) : dialogs_(dialogs), index_(index) {}
    // Destroying the object marks its window closed.
    ~FakeProgress() override { dialogs_.progresses[index_].closed = true; }
    void step(int done, const QString& current) override {
        FakeDialogs::ProgressShown& shown = dialogs_.progresses[index_];
        shown.steps.push_back(done);
        shown.currents << current;
        // Once set, cancelled stays set. With cancelProgressAt 3, step 2 does not cancel and step
        // 3 does.
        if (dialogs_.cancelProgressAt >= 0 && done >= dialogs_.cancelProgressAt)
            cancelled_ = true;
        if (dialogs_.onProgressStep)
            dialogs_.onProgressStep(done);
    }
    bool cancelled() const override { return cancelled_ || dialogs_.dismissed; }

  private:
    FakeDialogs& dialogs_;
    size_t index_;
    bool cancelled_ = false;
};

} // namespace

std::unique_ptr<Progress> FakeDialogs::progress(QWidget*, const QString& title, int total) {
    // The record starts with no steps and closed false.
    progresses.push_back({title, total, {}, {}, false});
    return std::make_unique<FakeProgress>(*this, progresses.size() - 1);
}

QStringList FakeDialogs::messageTexts() const {
    QStringList out;
    for (const auto& m : messages)
        out << m.text;
    return out;
}

// Scripted queues, hooks, dismissed and cancelProgressAt are kept, so a script carries on across a
// clear.
void FakeDialogs::clear() {
    messages.clear();
    inputs.clear();
    openFilters.clear();
    saveRequests.clear();
    progresses.clear();
    beeps = 0;
}
