#include "ui/run_lock.h"

void RunLock::lock(const std::vector<QWidget*>& controls) {
    if (_locked)
        return;
    _locked = true;
    _saved.clear();
    for (QWidget* control : controls) {
        // The state the control asked for itself, not the one its parents give it.
        _saved.emplace_back(control, !control->testAttribute(Qt::WA_ForceDisabled));
        control->setEnabled(false);
    }
}

void RunLock::unlock() {
    for (const auto& [control, enabled] : _saved)
        if (control)
            control->setEnabled(enabled);
    _saved.clear();
    _locked = false;
}
