// Drives modal dialogs from a test: each step waits for its condition, then acts. The steps are
// polled by a timer, so they run wherever the program pumps events (inside a search, inside
// exec()); each action is posted, so an action that blocks does not hold up the polling.
#pragma once

#include <QObject>
#include <QTimer>
#include <functional>
#include <vector>

class TDialogScript : public QObject {
public:
    using TCondition = std::function<bool()>;
    using TAction = std::function<void()>;

    TDialogScript()
    {
        FTimer.setInterval(kPollMs);
        connect(&FTimer, &QTimer::timeout, this, &TDialogScript::Poll);
    }
    TDialogScript &Then(TCondition condition, TAction action)
    {
        FSteps.push_back({std::move(condition), std::move(action)});
        return *this;
    }
    void Start() { FTimer.start(); }
    // Steps done; a test compares it with the number it scripted.
    int Done() const { return FNext; }

private:
    static constexpr int kPollMs = 10;
    struct Step {
        TCondition condition;
        TAction action;
    };
    void Poll()
    {
        if (FNext >= int(FSteps.size())) {
            FTimer.stop();
            return;
        }
        if (!FSteps[size_t(FNext)].condition())
            return;
        QTimer::singleShot(0, this, FSteps[size_t(FNext)].action);
        ++FNext;
    }

    QTimer FTimer;
    std::vector<Step> FSteps;
    int FNext = 0;
};
