// The widget tree of the main window. Every value and selection is set before a widget's
// signals are connected, so building the tree runs none of the handlers.

#include "ui/compact_card.h"
#include "ui/drop_zone.h"
#include "ui/enter_clicks.h"
#include "ui/label_column.h"
#include "ui/main_window.h"
#include "ui/measured_combo_box.h"
#include "ui/page_sized_stack.h"
#include "ui/remembered_options.h"
#include "ui/size_estimate_label.h"
#include "ui/text_labels.h"
#include "ui/wheel_guard.h"

#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QImage>
#include <QImageReader>
#include <QLabel>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>
#include <QSpinBox>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <QtEndian>

#include <future>
#include <initializer_list>
#include <tuple>

namespace {

constexpr int kGap = 12;
// The narrowest the info card's label column gets.
constexpr int kInfoLabelWidth = 80;

// A column of the window at the end of `row`, to be filled top to bottom (end_column).
QVBoxLayout* add_column(QHBoxLayout* row, int stretch) {
    auto* column = new QWidget(row->parentWidget());
    auto* layout = new QVBoxLayout(column);
    layout->setSpacing(kGap);
    layout->setContentsMargins(0, 0, 0, 0);
    row->addWidget(column, stretch);
    return layout;
}

void end_column(QVBoxLayout* column) {
    // A stretch factor, so that the room left goes below the cards even when one of them
    // reports that it could grow.
    column->addStretch(1);
}

QHBoxLayout* tight_row(int spacing) {
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(spacing);
    return row;
}

QLabel* wrapped_label(const QString& text = QString()) {
    return new WrappingLabel(text);
}

QSpinBox* spin_box(QWidget* parent, int minimum, int maximum, const QString& suffix, int value) {
    auto* spin = new QSpinBox(parent);
    spin->setRange(minimum, maximum);
    spin->setSuffix(suffix);
    spin->setValue(value);
    return spin;
}

QPushButton* action_button(QWidget* parent, const QString& text) {
    auto* button = new QPushButton(text, parent);
    button->setMinimumHeight(36);
    return button;
}

// One image of an icon file read with the reader of `format` only: a reader left to find its
// format, as Qt's ICO reader leaves the PNG layers it hands to QImage::fromData, first loads
// every image plugin installed (a dozen libraries) to ask each of them.
QImage read_as(QIODevice* device, const char* format, int index = 0) {
    QImageReader reader(device, format);
    reader.setAutoDetectImageFormat(false);
    if (index > 0 && !reader.jumpToImage(index))
        return {};
    return reader.read();
}

// Every image an icon file holds, one per size, as QIcon would read them from the file. The
// directory after the 6-byte header gives each layer's length and offset (16-byte entries,
// little-endian); a layer that starts with the PNG signature is a PNG stream.
QList<QImage> read_icon_sizes(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    const auto number_at = [&bytes](qsizetype at, qsizetype width) -> qsizetype {
        if (at < 0 || at + width > bytes.size())
            return -1;
        const auto* data = reinterpret_cast<const uchar*>(bytes.constData()) + at;
        return width == 2 ? qFromLittleEndian<quint16>(data) : qFromLittleEndian<quint32>(data);
    };
    QBuffer whole;
    whole.setData(bytes);
    whole.open(QIODevice::ReadOnly);
    QList<QImage> sizes;
    const qsizetype count = number_at(4, 2);
    for (int i = 0; i < count; ++i) {
        const qsizetype length = number_at(6 + 16 * i + 8, 4);
        const qsizetype offset = number_at(6 + 16 * i + 12, 4);
        QByteArray layer = bytes.mid(offset, length);
        QImage image;
        if (offset >= 0 && length >= 0 && layer.startsWith("\x89PNG")) {
            QBuffer png(&layer);
            png.open(QIODevice::ReadOnly);
            image = read_as(&png, "png");
        } else {
            whole.seek(0);
            image = read_as(&whole, "ico", i);
        }
        if (!image.isNull())
            sizes.append(image);
    }
    return sizes;
}

QIcon icon_of(const QList<QImage>& sizes) {
    QIcon icon;
    for (const QImage& image : sizes)
        icon.addPixmap(QPixmap::fromImage(image));
    return icon;
}

// Selects the item whose data is `data`; the first item when none has it.
void select_data_or_first(QComboBox* combo, const QString& data) {
    combo->setCurrentIndex(std::max(combo->findData(data), 0));
}

} // namespace

QLabel* MainWindow::_row_label(const QString& key, QWidget* control) const {
    auto* label = new LineLabel(tr(key) + tr(QStringLiteral("colon")));
    // A screen reader names the control by its label, not by its current value.
    label->setBuddy(control);
    control->setAccessibleName(tr(key));
    return label;
}

void MainWindow::_guard_wheel(QWidget* widget) {
    _wheel_guard->install_on(widget);
}

void MainWindow::_init_ui() {
    setWindowTitle(tr(QStringLiteral("app_title")));
    // The window's icon and the drop zone's decode beside the building of the widgets.
    std::future<QList<QImage>> icon_sizes;
    const QString icon_path = _resource(QStringLiteral("resources/icons/icon.ico"));
    if (QFileInfo(icon_path).isFile())
        icon_sizes = std::async(std::launch::async, read_icon_sizes, icon_path);
    std::future<QImage> drop_icon =
        std::async(std::launch::async, DropZone::read_icon,
                   _resource(QStringLiteral("resources/icons/upload.svg")));

    // The tree is built from the window down, each widget made inside the parent it keeps, under
    // the window's style sheet: a widget moved in later would be restyled, and a list box would
    // build its popup list then. The keyboard's order is the order of making.
    auto* central = new QWidget(this);
    setCentralWidget(central);
    auto* layout = new QHBoxLayout(central);
    layout->setSpacing(kGap);
    layout->setContentsMargins(kGap, kGap, kGap, kGap);

    QVBoxLayout* left = add_column(layout, 35);
    left->addWidget(_create_file_section(left->parentWidget()));
    left->addWidget(_create_info_section(left->parentWidget()));
    QVBoxLayout* centre = add_column(layout, 40);
    auto* pages = new PageSizedStack(centre->parentWidget());
    mode_stack = pages;
    _create_video_controls(pages);
    _create_image_controls(pages);
    centre->addWidget(pages);
    QVBoxLayout* right = add_column(layout, 25);
    right->addWidget(_create_output_section(right->parentWidget()));
    right->addWidget(_create_settings_section(right->parentWidget()));
    right->addWidget(_create_control_buttons(right->parentWidget()));
    // A run's progress under its Stop button, in the column that has room for it.
    right->addWidget(_create_progress_section(right->parentWidget()));
    for (QVBoxLayout* column : {left, centre, right})
        end_column(column);
    if (icon_sizes.valid())
        setWindowIcon(icon_of(icon_sizes.get()));
    drop_zone->_show_icon(drop_icon.get());

    auto* enter_clicks = new EnterClicks(this);
    for (QPushButton* button : central->findChildren<QPushButton*>())
        enter_clicks->install_on(button);
    _create_shortcuts();
}

void MainWindow::_create_shortcuts() {
    // A shortcut does what its button does, only while that button could be pressed.
    const auto press = [](QPushButton* button) {
        return [button] {
            if (button->isVisible() && button->isEnabled())
                button->click();
        };
    };
    connect(new QShortcut(QKeySequence::Open, this), &QShortcut::activated, this,
            press(btn_select_file));
    for (const QKeySequence& start :
         {QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::Key_Enter)})
        connect(new QShortcut(start, this), &QShortcut::activated, this, press(btn_convert));
}

CompactCard* MainWindow::_create_file_section(QWidget* parent) {
    auto* card = new CompactCard(tr(QStringLiteral("input_file")), parent);
    auto* body = card->body_as<QVBoxLayout>();

    combo_mode = new MeasuredComboBox(card->body_frame);
    combo_mode->addItem(tr(QStringLiteral("mode_video")), QStringLiteral("video"));
    combo_mode->addItem(tr(QStringLiteral("mode_image")), QStringLiteral("image"));
    select_data_or_first(combo_mode, _initial_mode);
    _guard_wheel(combo_mode);
    auto* mode_row = new QHBoxLayout;
    mode_row->addWidget(_row_label(QStringLiteral("conversion_mode"), combo_mode));
    mode_row->addWidget(combo_mode);
    mode_row->addStretch();
    body->addLayout(mode_row);

    // Its icon comes at the end of _init_ui, read beside the building.
    drop_zone = new DropZone(_dropzone_text_for_mode(combo_mode->currentData().toString()),
                             QString(), card->body_frame);
    body->addWidget(drop_zone);
    label_selected_file = wrapped_label(tr(QStringLiteral("select_input_file")));
    body->addWidget(label_selected_file);
    btn_select_file = new QPushButton(tr(QStringLiteral("browse")), card->body_frame);
    btn_select_file->setAccessibleName(tr(QStringLiteral("choose_input_file")));
    body->addWidget(btn_select_file);
    _create_queue();

    connect(combo_mode, &QComboBox::currentIndexChanged, this, &MainWindow::_on_mode_changed);
    connect(drop_zone, &DropZone::file_dropped, this, &MainWindow::_on_file_dropped);
    connect(btn_select_file, &QPushButton::clicked, this, &MainWindow::_select_input_file);
    return card;
}

QWidget* MainWindow::_create_info_row(QWidget* page, const QString& label_text,
                                      QLabel* value_label) {
    auto* row = new QWidget(page);
    auto* layout = tight_row(8);
    row->setLayout(layout);
    // Plain text in a bold font: rich text would cost a text document per label.
    auto* name = new LineLabel(label_text + tr(QStringLiteral("colon")), row);
    name->setTextFormat(Qt::PlainText);
    QFont bold = name->font();
    bold.setBold(true);
    name->setFont(bold);
    name->setMinimumWidth(kInfoLabelWidth);
    layout->addWidget(name);
    layout->addWidget(value_label, 1);
    return row;
}

void MainWindow::_info_page(PageSizedStack* stack,
                            const std::vector<std::pair<QString, QLabel*>>& rows) {
    auto* page = new StackPage(stack);
    stack->add_page(page);
    auto* layout = new QVBoxLayout(page);
    layout->setSpacing(6);
    layout->setContentsMargins(0, 0, 0, 0);
    // Labels such as "Current bitrate:" are wider than the rows' minimum: widen them all alike
    // so that the values start in one column.
    auto* labels = new LabelColumn(kInfoLabelWidth, page);
    for (const auto& [key, value_label] : rows) {
        QWidget* row = _create_info_row(page, tr(key), value_label);
        labels->add(row->layout()->itemAt(0)->widget());
        layout->addWidget(row);
    }
}

CompactCard* MainWindow::_create_info_section(QWidget* parent) {
    info_group = new CompactCard(tr(QStringLiteral("file_info")), parent);
    for (QLabel** value :
         {&label_duration, &label_resolution, &label_codec, &label_bitrate, &label_size,
          &label_image_format, &label_image_dimensions, &label_image_size}) {
        *value = wrapped_label();
    }
    label_estimated = new SizeEstimateLabel(tr);
    label_image_estimated = new SizeEstimateLabel(tr);
    auto* pages = new PageSizedStack(info_group->body_frame);
    info_group->body_layout->addWidget(pages);
    info_stack = pages;
    _info_page(pages, {{QStringLiteral("duration"), label_duration},
                       {QStringLiteral("dimensions"), label_resolution},
                       {QStringLiteral("current_codec"), label_codec},
                       {QStringLiteral("current_bitrate"), label_bitrate},
                       {QStringLiteral("original_size"), label_size},
                       {QStringLiteral("estimated_size"), label_estimated}});
    _info_page(pages, {{QStringLiteral("source_format"), label_image_format},
                       {QStringLiteral("dimensions"), label_image_dimensions},
                       {QStringLiteral("original_size"), label_image_size},
                       {QStringLiteral("estimated_size"), label_image_estimated}});
    info_group->hide();
    return info_group;
}

CompactCard* MainWindow::_create_progress_section(QWidget* parent) {
    progress_group = new CompactCard(tr(QStringLiteral("progress")), parent);
    auto* body = progress_group->body_as<QVBoxLayout>();
    progress_bar = new QProgressBar;
    progress_bar->setAccessibleName(tr(QStringLiteral("progress")));
    progress_bar->setRange(0, 100);
    progress_bar->setFormat(tr(QStringLiteral("percent_of_bar")));
    body->addWidget(progress_bar);
    // One above the other: side by side, their texts would widen the column when the card
    // appears and move every column.
    label_progress_status = new QLabel;
    label_time_remaining = new QLabel;
    body->addWidget(label_progress_status);
    body->addWidget(label_time_remaining);
    // The column's other cards set its width; the progress bar's own wish (wide with the Windows
    // style) would widen it when the card appears.
    progress_group->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    progress_group->hide();
    return progress_group;
}

void MainWindow::_create_video_controls(PageSizedStack* pages) {
    video_controls = new QWidget(pages);
    pages->add_page(video_controls);
    auto* page = new QVBoxLayout(video_controls);
    page->setSpacing(kGap);
    page->setContentsMargins(0, 0, 0, 0);

    auto* preset_card = new CompactCard(tr(QStringLiteral("quality_preset")), video_controls);
    combo_preset = new MeasuredComboBox(preset_card->body_frame);
    for (const char* key : {"high_quality", "balanced", "max_compression", "ultra_compression",
                            "extreme_compression", "custom"}) {
        combo_preset->addItem(tr(QString::fromLatin1(key)));
    }
    combo_preset->setCurrentIndex(1);
    combo_preset->setToolTip(tr(QStringLiteral("quality_preset_hint")));
    // The card's title shows what the list is; a screen reader on Linux needs a label beside
    // the list itself, which the eye does not.
    QLabel* preset_label = _row_label(QStringLiteral("quality_preset"), combo_preset);
    preset_label->hide();
    preset_card->body_layout->addWidget(preset_label);
    _guard_wheel(combo_preset);
    preset_card->body_layout->addWidget(combo_preset);
    page->addWidget(preset_card);

    auto* advanced_card = new CompactCard(tr(QStringLiteral("advanced_settings")), video_controls);
    QWidget* rows_parent = advanced_card->body_frame;
    auto* grid = new QGridLayout;
    grid->setSpacing(8);
    grid->setColumnStretch(1, 1);
    advanced_card->body_as<QVBoxLayout>()->addLayout(grid);
    page->addWidget(advanced_card);

    combo_format = new MeasuredComboBox(rows_parent);
    combo_format->addItems(MediaFormats::offered_containers());
    combo_video_codec = new MeasuredComboBox(rows_parent);
    for (const auto& [codec, name] : VideoConverter::VIDEO_CODECS) {
        combo_video_codec->addItem(name, codec);
    }
    combo_audio_codec = new MeasuredComboBox(rows_parent);
    for (const auto& [codec, name] : VideoConverter::AUDIO_CODECS) {
        combo_audio_codec->addItem(name, codec);
    }
    combo_resolution = new MeasuredComboBox(rows_parent);
    for (const auto& [id, label] : VideoConverter::RESOLUTIONS) {
        // The catalogue words the labels that are not the same in both languages.
        const bool custom = id == QLatin1String("custom");
        combo_resolution->addItem(custom ? tr(QStringLiteral("custom_resolution_option"))
                                         : tr(QStringLiteral("resolution_") + id, label),
                                  id);
    }

    custom_resolution_widget = new QWidget(rows_parent);
    spin_custom_width = spin_box(custom_resolution_widget, 144, 8192, QStringLiteral(" px"), 1920);
    spin_custom_height = spin_box(custom_resolution_widget, 144, 8192, QStringLiteral(" px"), 1080);
    auto* custom_row = tight_row(6);
    custom_resolution_widget->setLayout(custom_row);
    for (const auto& [letter, key, spin] :
         {std::tuple{"width_letter", "custom_width", spin_custom_width},
          std::tuple{"height_letter", "custom_height", spin_custom_height}}) {
        auto* label = new QLabel(tr(QString::fromLatin1(letter)) + tr(QStringLiteral("colon")));
        label->setBuddy(spin);
        spin->setAccessibleName(tr(QString::fromLatin1(key)));
        custom_row->addWidget(label);
        custom_row->addWidget(spin);
    }
    custom_resolution_widget->hide();

    spin_video_bitrate = spin_box(rows_parent, 150, 50000, QStringLiteral(" kbps"), 2500);
    spin_audio_bitrate = spin_box(rows_parent, 48, 512, QStringLiteral(" kbps"), 192);
    // Bitrates are typed, never scrolled: a stray turn would change the output's quality.
    for (QSpinBox* spin : {spin_video_bitrate, spin_audio_bitrate}) {
        spin->setProperty("blockWheelAlways", true);
        _wheel_guard->register_always_block(spin);
    }

    combo_fps = new MeasuredComboBox(rows_parent);
    combo_fps->addItems({QStringLiteral("Auto"), QStringLiteral("24"), QStringLiteral("25"),
                         QStringLiteral("30"), QStringLiteral("50"), QStringLiteral("60")});

    const std::vector<std::pair<QString, QWidget*>> rows = {
        {QStringLiteral("output_format"), combo_format},
        {QStringLiteral("video_codec"), combo_video_codec},
        {QStringLiteral("audio_codec"), combo_audio_codec},
        {QStringLiteral("resolution"), combo_resolution},
        {QString(), custom_resolution_widget},
        {QStringLiteral("video_bitrate"), spin_video_bitrate},
        {QStringLiteral("audio_bitrate"), spin_audio_bitrate},
        {QStringLiteral("frame_rate"), combo_fps},
    };
    for (int row = 0; row < static_cast<int>(rows.size()); ++row) {
        const auto& [key, control] = rows[row];
        if (key.isEmpty()) {
            grid->addWidget(control, row, 0, 1, 2);
            continue;
        }
        grid->addWidget(_row_label(key, control), row, 0);
        grid->addWidget(control, row, 1);
    }
    for (QWidget* widget :
         std::initializer_list<QWidget*>{combo_format, combo_video_codec, combo_audio_codec,
                                         combo_resolution, spin_custom_width, spin_custom_height,
                                         spin_video_bitrate, spin_audio_bitrate, combo_fps}) {
        _guard_wheel(widget);
    }
    const VideoOptionWidgets remembered = {
        combo_preset,       combo_format,      combo_video_codec,  combo_audio_codec,
        combo_resolution,   spin_custom_width, spin_custom_height, spin_video_bitrate,
        spin_audio_bitrate, combo_fps};
    restore_video_options(settings, remembered);
    _update_custom_resolution_visibility();

    connect(combo_preset, &QComboBox::currentIndexChanged, this, &MainWindow::_on_preset_changed);
    connect(combo_format, &QComboBox::currentIndexChanged, this,
            [this](int index) { _on_format_changed(index); });
    connect(combo_video_codec, &QComboBox::currentIndexChanged, this,
            &MainWindow::_update_estimated_size);
    connect(combo_video_codec, &QComboBox::currentIndexChanged, this,
            &MainWindow::_on_video_codec_changed);
    connect(combo_audio_codec, &QComboBox::currentIndexChanged, this,
            &MainWindow::_update_estimated_size);
    connect(combo_resolution, &QComboBox::currentIndexChanged, this,
            &MainWindow::_on_resolution_changed);
    connect(combo_resolution, &QComboBox::currentIndexChanged, this,
            &MainWindow::_update_estimated_size);
    for (QSpinBox* spin :
         {spin_custom_width, spin_custom_height, spin_video_bitrate, spin_audio_bitrate}) {
        connect(spin, &QSpinBox::valueChanged, this, &MainWindow::_update_estimated_size);
    }
    connect(combo_fps, &QComboBox::currentIndexChanged, this, &MainWindow::_update_estimated_size);
    remember_video_options(settings, remembered, this);
}

void MainWindow::_create_image_controls(PageSizedStack* pages) {
    image_controls = new QWidget(pages);
    pages->add_page(image_controls);
    // The video page's spacing and margins, so that its card lines up with the others.
    auto* page = new QVBoxLayout(image_controls);
    page->setSpacing(kGap);
    page->setContentsMargins(0, 0, 0, 0);

    auto* card = new CompactCard(tr(QStringLiteral("image_settings")), image_controls);
    auto* body = card->body_as<QVBoxLayout>();
    combo_image_format = new MeasuredComboBox(card->body_frame);
    _guard_wheel(combo_image_format);
    auto* row = tight_row(8);
    row->addWidget(_row_label(QStringLiteral("image_output_format"), combo_image_format));
    row->addWidget(combo_image_format);
    body->addLayout(row);
    label_image_hint = wrapped_label(tr(QStringLiteral("image_output_hint")));
    body->addWidget(label_image_hint);
    page->addWidget(card);

    connect(combo_image_format, &QComboBox::currentIndexChanged, this,
            &MainWindow::_on_image_format_changed);
}

CompactCard* MainWindow::_create_output_section(QWidget* parent) {
    output_group = new CompactCard(tr(QStringLiteral("output_folder")), parent);
    label_output_folder =
        wrapped_label(QDir::toNativeSeparators(_stored_text("last_output_folder", QString())));
    btn_select_output = new QPushButton(tr(QStringLiteral("browse")), output_group->body_frame);
    btn_select_output->setAccessibleName(tr(QStringLiteral("choose_output_folder")));
    output_group->body_layout->addWidget(label_output_folder);
    output_group->body_layout->addWidget(btn_select_output);
    connect(btn_select_output, &QPushButton::clicked, this, &MainWindow::_select_output_folder);
    return output_group;
}

CompactCard* MainWindow::_create_settings_section(QWidget* parent) {
    auto* card = new CompactCard(tr(QStringLiteral("theme")), parent);
    auto* body = card->body_as<QVBoxLayout>();

    combo_language = new MeasuredComboBox(card->body_frame);
    combo_language->addItem(QStringLiteral("Auto"), QStringLiteral("auto"));
    combo_language->addItem(QStringLiteral("Français"), QStringLiteral("fr"));
    combo_language->addItem(QStringLiteral("English"), QStringLiteral("en"));
    select_data_or_first(combo_language, _stored_text("language", QStringLiteral("auto")));
    combo_theme = new MeasuredComboBox(card->body_frame);
    combo_theme->addItem(tr(QStringLiteral("dark")), QStringLiteral("dark"));
    combo_theme->addItem(tr(QStringLiteral("light")), QStringLiteral("light"));
    select_data_or_first(combo_theme, _stored_text("theme", QStringLiteral("dark")));
    _guard_wheel(combo_language);
    _guard_wheel(combo_theme);

    // Two label-and-choice rows, the choices aligned.
    auto* rows = new QGridLayout;
    rows->setSpacing(8);
    rows->setColumnStretch(1, 1);
    rows->addWidget(_row_label(QStringLiteral("language"), combo_language), 0, 0);
    rows->addWidget(combo_language, 0, 1);
    rows->addWidget(_row_label(QStringLiteral("theme"), combo_theme), 1, 0);
    rows->addWidget(combo_theme, 1, 1);
    body->addLayout(rows);

    // Until the detection has ended the box shows the preference, under "Checking…".
    check_use_gpu = new QCheckBox(card->body_frame);
    check_use_gpu->setChecked(_stored_flag("use_gpu", true));
    body->addWidget(check_use_gpu);
    label_gpu_name = wrapped_label(QString());
    label_gpu_name->hide();
    body->addWidget(label_gpu_name);

    connect(combo_language, &QComboBox::currentIndexChanged, this,
            &MainWindow::_on_language_changed);
    connect(combo_theme, &QComboBox::currentIndexChanged, this, &MainWindow::_on_theme_changed);
    connect(check_use_gpu, &QCheckBox::toggled, this, &MainWindow::_on_use_gpu_toggled);
    _update_gpu_checkbox_label(check_use_gpu->isChecked());
    return card;
}

CompactCard* MainWindow::_create_control_buttons(QWidget* parent) {
    auto* card = new CompactCard(tr(QStringLiteral("conversion_actions")), parent);
    btn_convert = action_button(card->body_frame, tr(QStringLiteral("start_conversion")));
    btn_convert->setEnabled(false);
    btn_stop = action_button(card->body_frame, tr(QStringLiteral("stop")));
    btn_stop->hide();
    card->body_layout->addWidget(btn_convert);
    card->body_layout->addWidget(btn_stop);
    connect(btn_convert, &QPushButton::clicked, this, &MainWindow::_start_conversion);
    connect(btn_stop, &QPushButton::clicked, this, &MainWindow::_stop_conversion);
    return card;
}
