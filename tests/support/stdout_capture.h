#pragma once

#include <QString>

#include <functional>

// Runs `action` with the process's standard output (file descriptor 1) sent to a temporary file
// and returns what was written meanwhile, for checking diagnostic lines. QtTest's own messages
// must not be written during the action: check results after it.
QString capture_standard_output(const std::function<void()>& action);
