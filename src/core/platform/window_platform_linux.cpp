#include "core/platform/window_platform.h"

namespace platform {

void set_dark_title_bar(quintptr /*window*/, bool /*dark*/) {}

TaskbarProgress::TaskbarProgress() = default;
TaskbarProgress::~TaskbarProgress() = default;

void TaskbarProgress::show(quintptr /*window*/, int /*percent*/) {}

void TaskbarProgress::clear(quintptr /*window*/) {}

} // namespace platform
