#pragma once

#include <QPointer>
#include <QWidget>

#include <utility>
#include <vector>

// Keeps the controls that define a run from changing while it runs: lock() disables them and
// unlock() gives each back the state it had, so that rules which enable or disable a control
// (the GPU box, the codec lists) keep their say.
class RunLock {
public:
    void lock(const std::vector<QWidget*>& controls);
    void unlock();
    bool is_locked() const { return _locked; }

private:
    std::vector<std::pair<QPointer<QWidget>, bool>> _saved; // control, enabled before
    bool _locked = false;
};
