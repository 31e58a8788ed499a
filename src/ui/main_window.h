#pragma once

#include "core/analyzer.h"
#include "core/background_tasks.h"
#include "core/converter.h"
#include "core/hardware.h"
#include "core/image_conversion_job.h"
#include "core/image_converter.h"
#include "core/platform/paths_platform.h"
#include "core/platform/window_platform.h"
#include "core/settings.h"
#include "core/size_sampler.h"
#include "ui/dialogs.h"
#include "ui/qt_translations.h"
#include "ui/run_lock.h"
#include "utils/translations.h"

#include <QElapsedTimer>
#include <QMainWindow>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

class CompactCard;
class PageSizedStack;
class BatchRun;
class ConversionQueue;
class DropZone;
class QueueWidget;
struct QueueItem;
class QCheckBox;
class QCloseEvent;
class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QStackedWidget;
class SizeEstimateLabel;
class WheelGuard;

// What the window builds its services from. The defaults are the real machine, the programs on
// the search path and real message boxes; tests present another adapter, fake programs or
// scripted answers.
struct MainWindowServices {
    HardwareFacilities hardware_facilities = HardwareFacilities::system();
    QString ffprobe_path = ffprobe_tool();
    QString ffmpeg_path = ffmpeg_tool();
    std::unique_ptr<Dialogs> dialogs = std::make_unique<QtDialogs>();
};

// The application's only window: input and information on the left, the options of the current
// mode in the centre, output folder, settings and actions on the right.
//
// Its code is split by concern:
//   main_window.cpp          construction, appearance, window size, settings card, error log
//   main_window_layout.cpp   the section builders of _init_ui
//   main_window_input.cpp    taking an input file and switching modes
//   main_window_options.cpp  keeping the video options consistent, the size estimate
//   main_window_run.cpp      output folder, running and stopping conversions, closing
//
// No Q_OBJECT: the member `tr` (the text catalogue) would clash with the tr() that Q_OBJECT
// declares, and the window neither has signals of its own nor uses Qt's translations for its
// own texts (only Qt's widgets read them, through _qt_translations). Its handlers are public
// so that tests drive them as the widgets' signals do.
class MainWindow : public QMainWindow {
public:
    MainWindow(SettingsManager& settings_manager, const QString& app_path,
               QWidget* parent = nullptr);
    MainWindow(SettingsManager& settings_manager, const QString& app_path,
               MainWindowServices services, QWidget* parent = nullptr);
    ~MainWindow() override;

    // ---- Services, created in this order ----------------------------------------------------
    SettingsManager& settings;
    const QString app_path;
    const QString _log_file;
    WheelGuard* const _wheel_guard; // child of the window
    const TranslationManager tr;
    QtTranslations _qt_translations; // Qt's own texts, in the language `tr` chose
    // The processor is known at once; the adapter and the encoders are detected beside the
    // shown window (_hardware_task, from its first paint), the GPU box saying so meanwhile.
    HardwareDetector hardware;
    VideoAnalyzer analyzer;
    VideoConverter converter;
    ImageConverter image_converter;
    const std::unique_ptr<Dialogs> dialogs;
    // The image conversion under way, off the interface thread; destroying it waits for the
    // file to be written.
    ImageConversionJob _image_job;
    // The controls that define a run, disabled from its start to its end.
    RunLock _run_lock;
    // The hardware detection and the probes, off the interface thread. Declared after every
    // service it reads, so that its threads are joined before any of them goes.
    BackgroundTasks _tasks;

    // ---- State ------------------------------------------------------------------------------
    bool _gpu_forced_off = false;
    bool _format_change_feedback_enabled = false;
    std::optional<QString> input_file;
    std::optional<MediaInfo> video_info;
    std::optional<ImageInfo> image_info;
    QPointer<ConversionWorker> current_worker;
    // Numbers the video runs: a report reaches the handlers only while its run is the latest
    // one and the window is open (see main_window_run.cpp).
    quint64 _run_serial = 0;
    QElapsedTimer _run_clock; // since the latest video run started
    // The window was asked to close while a picture was being written: it closes once the
    // conversion has ended.
    bool _close_after_image_conversion = false;
    const QString _initial_mode;
    bool _last_gpu_state;
    // The run's progress on the taskbar button (Windows).
    platform::TaskbarProgress _taskbar_progress;
    BackgroundTasks::TaskId _hardware_task = 0;
    // Start was pressed with the GPU ticked before the detection ended: the run begins with it.
    bool _start_after_detection = false;
    // The probe of the file being taken in, if one runs.
    std::optional<BackgroundTasks::TaskId> _probe_task;
    // The files of a batch, listed under the drop zone; empty while a single file is held.
    ConversionQueue* queue = nullptr; // child of the window
    std::unique_ptr<BatchRun> _batch;

    // ---- Widgets (created by _init_ui) ------------------------------------------------------
    // File card
    QComboBox* combo_mode = nullptr;
    DropZone* drop_zone = nullptr;
    QLabel* label_selected_file = nullptr;
    QPushButton* btn_select_file = nullptr;
    QueueWidget* queue_widget = nullptr; // until a list first shows (_queue_view)
    // Info card
    CompactCard* info_group = nullptr;
    QStackedWidget* info_stack = nullptr;
    QLabel* label_duration = nullptr;
    QLabel* label_resolution = nullptr;
    QLabel* label_codec = nullptr;
    QLabel* label_bitrate = nullptr;
    QLabel* label_size = nullptr;
    SizeEstimateLabel* label_estimated = nullptr;
    QLabel* label_image_format = nullptr;
    QLabel* label_image_dimensions = nullptr;
    QLabel* label_image_size = nullptr;
    SizeEstimateLabel* label_image_estimated = nullptr;
    // Progress card
    CompactCard* progress_group = nullptr;
    QProgressBar* progress_bar = nullptr;
    QLabel* label_progress_status = nullptr;
    QLabel* label_time_remaining = nullptr;
    // Centre: the mode pages
    QStackedWidget* mode_stack = nullptr;
    QWidget* video_controls = nullptr;
    QWidget* image_controls = nullptr;
    QComboBox* combo_preset = nullptr;
    QComboBox* combo_format = nullptr;
    QComboBox* combo_video_codec = nullptr;
    QComboBox* combo_audio_codec = nullptr;
    QComboBox* combo_resolution = nullptr;
    QWidget* custom_resolution_widget = nullptr;
    QSpinBox* spin_custom_width = nullptr;
    QSpinBox* spin_custom_height = nullptr;
    QSpinBox* spin_video_bitrate = nullptr;
    QSpinBox* spin_audio_bitrate = nullptr;
    QComboBox* combo_fps = nullptr;
    QComboBox* combo_image_format = nullptr;
    QLabel* label_image_hint = nullptr;
    // Right column
    CompactCard* output_group = nullptr;
    QLabel* label_output_folder = nullptr;
    QPushButton* btn_select_output = nullptr;
    QComboBox* combo_language = nullptr;
    QComboBox* combo_theme = nullptr;
    QCheckBox* check_use_gpu = nullptr;
    QLabel* label_gpu_name = nullptr; // shown once an adapter has been found
    QPushButton* btn_convert = nullptr;
    QPushButton* btn_stop = nullptr;

    // ---- Construction and appearance (main_window.cpp, main_window_layout.cpp) --------------
    void _init_ui();
    // Ctrl+O picks an input, Ctrl+Return starts: the two main actions from the keyboard.
    void _create_shortcuts();
    // The section builders make their card inside `parent`, a column of the window.
    CompactCard* _create_file_section(QWidget* parent);
    CompactCard* _create_info_section(QWidget* parent);
    QWidget* _create_info_row(QWidget* page, const QString& label_text, QLabel* value_label);
    // The mode pages, added to `pages` before they are filled.
    void _create_video_controls(PageSizedStack* pages);
    void _create_image_controls(PageSizedStack* pages);
    CompactCard* _create_output_section(QWidget* parent);
    CompactCard* _create_settings_section(QWidget* parent);
    CompactCard* _create_progress_section(QWidget* parent);
    CompactCard* _create_control_buttons(QWidget* parent);
    // The stored theme's style sheet, and the title bar that Windows draws in its colours.
    void _apply_theme();
    // The sheet alone; whether it is the light one (the title bar is light only for it).
    bool _apply_style_sheet();
    static void _apply_global_font();
    void _load_window_settings();
    // The window's height with an input's details and a run's progress shown.
    int _height_with_every_card();
    void _save_window_settings();
    void _on_language_changed(int index);
    void _on_theme_changed(int index);
    void _on_use_gpu_toggled(bool checked);
    void _update_gpu_checkbox_label(bool checked);
    void _log_error(const QString& message);
    // The detection's findings, back on the interface thread: the GPU box as a run would use it,
    // then a start that waited for them.
    void _on_hardware_detected(GpuFindings findings);
    // Starts the detection now, unless it has started already.
    void _start_hardware_detection();
    // Waits for the detection and takes its findings now (tests, benchmarks).
    void _finish_hardware_detection();

    // ---- Input and modes (main_window_input.cpp) --------------------------------------------
    void _select_input_file();
    void _on_file_dropped(const QString& file_path);
    // Several files, or folders (their files, not those of their subfolders): a batch, unless
    // it comes down to one file of the mode and no list is shown (main_window_batch.cpp).
    void _take_files(const QStringList& paths);
    // The list was edited or cleared: the window follows it.
    void _on_queue_edited();
    bool _has_batch() const;
    bool _is_batch_running() const;
    // The queue of a batch. Its widget, under the drop zone, is built when a list first shows.
    void _create_queue();
    QueueWidget& _queue_view();
    // The texts of the queue's columns (a null item: the header's).
    QString _queue_text(const QueueItem* item, int column) const;
    // The image formats offered for the pictures of the list.
    void _configure_batch_image_formats();
    // The image output list filled with `allowed`, the remembered one selected, and its hint.
    void _fill_image_formats(const QStringList& allowed);
    void _display_video_info();
    void _display_image_info();
    std::optional<ImageInfo> _analyze_image_file(const QString& path);
    void _configure_image_output_formats(const std::optional<QString>& source_format);
    QString _image_format_label(const QString& fmt) const;
    void _on_image_format_changed(int index);
    static bool _is_supported_image_file(const QString& extension);
    static bool _is_supported_video_file(const QString& extension);
    void _update_convert_button_state();
    void _reset_info_section();
    QString _dropzone_text_for_mode(const std::optional<QString>& mode) const;
    void _update_dropzone_text();
    void _on_mode_changed(int index);
    bool _is_image_mode() const;
    void _set_mode(const std::optional<QString>& mode);
    void _update_gpu_controls_state(const QString& mode);
    // The probe of a video taken in, off the interface thread; the drop zone and the info card
    // show that it runs. A new input or a mode switch drops a probe still running.
    void _start_probe(const QString& path);
    void _on_probe_finished(std::optional<MediaInfo> info, const QString& failure,
                            const Outcome& facts);
    void _cancel_probe();
    void _show_probing(bool probing);
    bool _is_probing() const { return _probe_task.has_value(); }
    // Waits for a running probe and takes its result now (tests, benchmarks).
    void _finish_probe();

    // ---- Video option rules (main_window_options.cpp) ---------------------------------------
    std::optional<QualityPreset> _apply_quality_preset();
    void _on_preset_changed(int index);
    void _on_resolution_changed(int index);
    void _update_custom_resolution_visibility();
    void _update_estimated_size();
    // What Start would encode with the current options, for measuring the size; none while a
    // conversion runs.
    std::optional<SampleJob> _sample_job() const;
    // The picture's size in the chosen format, measured off the interface thread.
    void _update_image_estimated_size();
    // (changed, the current codec id afterwards)
    std::pair<bool, std::optional<QString>>
    _apply_codec_constraints(QComboBox* combo, const std::optional<QStringList>& allowed,
                             const std::optional<QString>& default_codec,
                             bool force_default = false);
    void _set_combo_codec(QComboBox* combo, const QString& codec_id);
    void _on_format_changed(std::optional<int> index = std::nullopt);
    void _on_video_codec_changed(int index);
    bool _update_gpu_toggle_for_codec(const std::optional<QString>& video_codec);
    // The codec-adjustment box: the container's name (shown in upper case) and the lines
    // collected, in order.
    void _show_codec_adjustment_box(const QString& container, const QStringList& lines);
    // A codec id's display name in `table` (VIDEO_CODECS or AUDIO_CODECS); the id in upper case
    // when the table has none.
    static QString _codec_display_name(const VideoConverter::CodecTable& table,
                                       const QString& codec_id);
    // The output formats offered for a source image format (any case); empty when it has none.
    static QStringList _image_outputs_for(const QString& source_format);
    // The open-file dialog's filters, listing every extension the mode takes.
    QString _video_file_filter() const;
    QString _image_file_filter() const;

    // ---- Run control (main_window_run.cpp) --------------------------------------------------
    void _select_output_folder();
    // The video options on the form, as a run takes them.
    struct VideoChoices {
        QString format;
        QString video_codec;
        QString audio_codec;
        int video_bitrate = 0;
        int audio_bitrate = 0;
        QString resolution; // a custom size as "1280x720"
        QString frame_rate; // "auto" or a number
        bool use_gpu = false;
    };
    VideoChoices _video_choices() const;
    void _start_conversion();
    void _start_image_conversion(const QString& output_folder);
    // The end of an image conversion, back on the interface thread: its box and log line, the
    // cursor and the Start button.
    void _on_image_conversion_done(const QString& output_path,
                                   const ImageConversionJob::Outcome& outcome);
    void _stop_conversion();
    void _on_progress_update(const ProgressReport& report);
    void _on_conversion_complete(const Outcome& outcome);
    void _on_conversion_error(const Outcome& outcome);
    void _reset_ui();
    // The progress card at the start of a run, and at its end: the outcome, no stale speed.
    void _show_run_started();
    void _show_run_ended(OutcomeCode code);
    // Mode, input, options and output folder: what a run is made from.
    std::vector<QWidget*> _run_controls() const;
    // `output_path` when nothing stands there; otherwise the user's choice: the same path
    // (replace), the first free numbered one (keep both), or empty (cancel).
    QString _confirmed_output_path(const QString& output_path);

    // After a start: brings the codec lists in line with what the controller chose and shows
    // the codec-adjustment box when it changed something.
    void _show_start_adjustments(const CompatibilityInfo& compatibility);

    // The system asks the program to end (SIGTERM at a log-out): the window closes as if the
    // user had confirmed the stop of a running conversion.
    void end_on_termination();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    // Remembered values; one of another kind than expected counts as absent.
    QString _stored_text(const char* key, const QString& fallback) const;
    bool _stored_flag(const char* key, bool fallback) const;
    int _stored_int(const char* key, int fallback) const;
    // The resolution and frame rate ids Start passes for the current choices ("custom" as
    // width x height, "Auto" as "auto").
    QString _chosen_resolution() const;
    QString _chosen_frame_rate() const;
    // A path under the resource root.
    QString _resource(const QString& relative_path) const;

    // A QLabel with the catalogue text of `key` followed by a colon, the label of `control`
    // for the keyboard and for assistive technology.
    QLabel* _row_label(const QString& key, QWidget* control) const;
    // One page of the info card, added to `stack`: a row per (catalogue key, value label).
    void _info_page(PageSizedStack* stack, const std::vector<std::pair<QString, QLabel*>>& rows);
    // The wheel guard on a combo box or spin box of the window.
    void _guard_wheel(QWidget* widget);

    // Taking an input: the branches of each mode, and forgetting a rejected input.
    void _take_image_input(const QString& path, const QString& extension);
    void _take_video_input(const QString& path, const QString& extension);
    void _forget_input();
    bool _terminating = false; // end_on_termination has been called
    void _take_in_other_mode(const QString& path, const QString& mode);
    void _refuse_pictureless_input();
    void _tell_streams_left_out();
    // Checks or unchecks the GPU box without running its toggled handler.
    void _set_gpu_checked_silently(bool checked);
    // The GPU text for a video codec, named by its display name, else by the list's current text.
    QString _gpu_forced_off_text(const QString& codec_id) const;
};
