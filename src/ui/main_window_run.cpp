// Running conversions: the output folder, starting a video run on the controller's worker or
// an image conversion in place, progress, the end of a run, stopping, and closing the window.

#include "ui/main_window.h"

#include <QCloseEvent>

void MainWindow::_select_output_folder() {}

void MainWindow::_start_conversion() {}

void MainWindow::_start_image_conversion(const QString& /*output_folder*/) {}

void MainWindow::_stop_conversion() {}

void MainWindow::_on_progress_update(int /*percent*/, const QString& /*time_remaining*/,
                                     const QString& /*speed*/) {}

void MainWindow::_on_conversion_complete(bool /*success*/, const QString& /*message*/) {}

void MainWindow::_on_conversion_error(const QString& /*error*/) {}

void MainWindow::_reset_ui() {}

void MainWindow::closeEvent(QCloseEvent* event) {
    if (converter.is_converting()) {
        if (!dialogs->question(this, tr(QStringLiteral("stop")),
                               tr(QStringLiteral("cancel_confirmation")))) {
            event->ignore();
            return;
        }
        converter.stop_conversion();
    }
    _save_window_settings();
    event->accept();
}
