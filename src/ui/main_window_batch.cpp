// Many files at once: taking several files or folders into the queue under the drop zone, the
// queue's words, and what the window's controls do while a batch is listed or runs.

#include "core/conversion_queue.h"
#include "core/file_names.h"
#include "core/media_formats.h"
#include "ui/batch_run.h"
#include "ui/drop_zone.h"
#include "ui/main_window.h"
#include "ui/number_text.h"
#include "ui/queue_widget.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QTableView>

#include <algorithm>

namespace {

// The files directly in a folder, by name; its subfolders are not entered.
QStringList files_in(const QString& folder) {
    QStringList files;
    const QFileInfoList entries =
        QDir(folder).entryInfoList(QDir::Files | QDir::Readable, QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo& entry : entries)
        files << entry.filePath();
    return files;
}

} // namespace

void MainWindow::_create_queue() {
    queue = new ConversionQueue(this);
    queue->set_wording(
        [this](const QueueItem* item, int column) { return _queue_text(item, column); });
    _batch = std::make_unique<BatchRun>(*this, *queue);
    connect(drop_zone, &DropZone::files_dropped, this,
            [this](const QStringList& paths) { _take_files(paths); });
}

QueueWidget& MainWindow::_queue_view() {
    if (queue_widget)
        return *queue_widget;
    queue_widget = new QueueWidget(*queue, tr);
    // At the end of the file card, under Browse, and next to it for the keyboard.
    btn_select_file->parentWidget()->layout()->addWidget(queue_widget);
    setTabOrder(btn_select_file, queue_widget->view);
    setTabOrder(queue_widget->view, queue_widget->btn_remove);
    setTabOrder(queue_widget->btn_remove, queue_widget->btn_clear);
    connect(queue_widget, &QueueWidget::edited, this, [this] { _on_queue_edited(); });
    return *queue_widget;
}

QString MainWindow::_queue_text(const QueueItem* item, int column) const {
    if (!item) {
        static const char* const headers[] = {"queue_file", "queue_details", "queue_state"};
        return tr(QString::fromLatin1(headers[column]));
    }
    if (column == ConversionQueue::DetailsColumn) {
        if (_is_image_mode() || !item->duration)
            return size_text(tr, double(item->input_size));
        return VideoAnalyzer::format_duration(*item->duration);
    }
    switch (item->state) {
    case QueueState::Waiting:
        return tr(QStringLiteral("queue_waiting"));
    case QueueState::Converting:
        return tr(QStringLiteral("queue_converting"))
            .replace(QStringLiteral("{percent}"), QString::number(item->percent));
    case QueueState::Done:
        return tr(QStringLiteral("queue_done"))
            .replace(QStringLiteral("{size}"), size_text(tr, double(item->output_size)));
    case QueueState::Failed:
        return tr(QStringLiteral("queue_failed")).replace(QStringLiteral("{cause}"), item->cause);
    case QueueState::Stopped:
        return tr(QStringLiteral("queue_stopped"));
    case QueueState::Skipped:
        break;
    }
    static const std::pair<SkipReason, const char*> reasons[] = {
        {SkipReason::OtherMode, nullptr},
        {SkipReason::Unreadable, "skip_unreadable"},
        {SkipReason::NoPair, "skip_no_pair"},
        {SkipReason::OutputExists, "skip_existing"},
        {SkipReason::StoppedBefore, "skip_stopped"},
    };
    QString reason;
    if (item->skip_reason == SkipReason::OtherMode) {
        reason = tr(_is_image_mode() ? QStringLiteral("skip_not_a_picture")
                                     : QStringLiteral("skip_not_a_video"));
    } else {
        for (const auto& [code, key] : reasons)
            if (item->skip_reason == code && key)
                reason = tr(QString::fromLatin1(key));
        reason.replace(QStringLiteral("{format}"), combo_image_format->currentText());
    }
    return tr(QStringLiteral("queue_skipped")).replace(QStringLiteral("{reason}"), reason);
}

bool MainWindow::_has_batch() const {
    return queue && !queue->is_empty();
}

bool MainWindow::_is_batch_running() const {
    return _batch && _batch->is_running();
}

void MainWindow::_take_files(const QStringList& paths) {
    QStringList files;
    bool from_folder = false;
    for (const QString& path : paths) {
        if (QFileInfo(path).isDir()) {
            files << files_in(path);
            from_folder = true;
        } else {
            files << path;
        }
    }
    const bool image = _is_image_mode();
    const auto of_mode = [image](const QString& extension) {
        return image ? _is_supported_image_file(extension) : _is_supported_video_file(extension);
    };
    const auto of_other_mode = [image](const QString& extension) {
        return image ? _is_supported_video_file(extension) : _is_supported_image_file(extension);
    };
    const long accepted = std::count_if(files.begin(), files.end(), [&](const QString& file) {
        return of_mode(file_name_extension(file).toLower());
    });
    // One file of the mode and nothing else: the single file's own flow, as it always was.
    if (!_has_batch() && accepted == 1 && files.size() == 1 && !from_folder) {
        _on_file_dropped(files.first());
        return;
    }
    if (_is_batch_running())
        return; // the list is fixed while it runs
    if (!_has_batch()) {
        _cancel_probe();
        _forget_input();
        _reset_info_section();
    }
    for (const QString& file : files) {
        const QString native = QDir::toNativeSeparators(file);
        const QString extension = file_name_extension(file).toLower();
        const qint64 size = QFileInfo(file).size();
        if (of_mode(extension))
            queue->add(native, size);
        else if (of_other_mode(extension))
            queue->add_skipped(native, size, SkipReason::OtherMode);
        else if (!from_folder) // a folder's other files are simply not media
            queue->add_skipped(native, size, SkipReason::Unreadable);
    }
    if (!_has_batch()) {
        // A folder without a video or a picture: said as for a file that cannot be taken.
        _forget_input();
        dialogs->warning(this, tr(QStringLiteral("error")),
                         tr(image ? QStringLiteral("folder_without_pictures")
                                  : QStringLiteral("folder_without_videos")));
        return;
    }
    _on_queue_edited();
    _batch->probe_durations();
}

void MainWindow::_on_queue_edited() {
    const bool listed = _has_batch();
    if (listed)
        _queue_view().show();
    else if (queue_widget)
        queue_widget->hide();
    if (!listed) {
        _batch->forget_probes();
        label_selected_file->setText(tr(_is_image_mode() ? QStringLiteral("select_image_input_file")
                                                         : QStringLiteral("select_input_file")));
        if (_is_image_mode())
            _configure_image_output_formats(std::nullopt);
        _update_convert_button_state();
        return;
    }
    label_selected_file->setText(
        tr(QStringLiteral("queue_count"))
            .replace(QStringLiteral("{count}"), QString::number(queue->size())));
    if (_is_image_mode())
        _configure_batch_image_formats();
    _update_convert_button_state();
}

void MainWindow::_configure_batch_image_formats() {
    // Every format one of the pictures can become; a picture that cannot become the one chosen
    // is skipped with the reason when its turn comes.
    QStringList sources;
    for (const QueueItem& item : queue->items())
        if (item.state == QueueState::Waiting)
            sources << file_name_extension(item.path).toLower();
    sources.removeDuplicates();
    QString first = sources.value(0);
    for (const QString& source : sources)
        if (_image_outputs_for(source).size() > _image_outputs_for(first).size())
            first = source;
    // The list offered for the source that offers most, with the others' targets after it.
    QStringList targets = _image_outputs_for(first);
    for (const QString& source : sources)
        for (const QString& target : _image_outputs_for(source))
            if (!targets.contains(target))
                targets << target;
    _fill_image_formats(targets);
}
