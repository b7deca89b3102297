#include "window/form1.h"

#include <cstdio>
#include <optional>
#include <variant>

#include <QAbstractButton>
#include <QAction>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QIcon>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPushButton>
#include <QScreen>
#include <QShortcutEvent>
#include <QSlider>
#include <QStyle>
#include <QToolTip>

#include "charfile/layout.h"
#include "charfile/load.h"
#include "charfile/save.h"
#include "desktop/web_page.h"
#include "runtime/system_error.h"
#include "runtime/text.h"
#include "window/icon_sizes.h"
#include "window/messages.h"
#include "window/qt_toolkit.h"
#include "window/track_bar_style.h"
#include "window/version.h"

namespace {

// A button's key clicks it at once. Qt's own answer to the key is an
// animated click that comes 100 ms later from a timer, which a loaded
// Windows machine can hold back for good (window/off_thread.cpp).
class ClickAtOnce : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* button = qobject_cast<QAbstractButton*>(watched);
        if (!button || event->type() != QEvent::Shortcut
            || static_cast<QShortcutEvent*>(event)->isAmbiguous())
            return false;
        button->click();
        return true;
    }
};

// Positions and sizes are kept in twips, 15 to a pixel at 96 dpi; Qt scales
// the pixels on denser screens.
constexpr int kTwipsPerPixel = 15;

QRect Twips(int left, int top, int width, int height)
{
    return { left / kTwipsPerPixel, top / kTwipsPerPixel, width / kTwipsPerPixel,
        height / kTwipsPerPixel };
}

constexpr int kClientWidth = 4890;
constexpr int kClientHeight = 6120;

// Row k lies at top 120 + 360 (k - 1), a label at left 120 and a slider at
// left 1800, both 255 high. Only the labels' widths differ.
constexpr int kRowTop = 120;
constexpr int kRowPitch = 360;
constexpr int kRowHeight = 255;
constexpr int kLabelLeft = 120;
constexpr int kSliderLeft = 1800;
constexpr int kSliderWidth = 3000;
constexpr std::array<int, CharFile::kRowCount> kLabelWidths { 1695, 1695, 1695, 1575, 1575, 1575,
    1695, 1575, 1575, 1695, 1695, 1575, 1695, 1575, 1695 };

// The rows were laid out for a small dialog font; a larger one would not fit
// the longest captions into their labels.
constexpr qreal kLargestFontPoints = 8.5;

const QString kCaption = QStringLiteral("Marbek's Strevane");

// Spelt out: Windows has no standard key for quitting.
const QKeySequence kExitKey(Qt::CTRL | Qt::Key_Q);

// One visitor from several lambdas.
template <typename... Handlers> struct Overloaded : Handlers... {
    using Handlers::operator()...;
};
// Spelt out for clang before 17, which deduces no aggregate's arguments.
template <typename... Handlers> Overloaded(Handlers...) -> Overloaded<Handlers...>;

// Title bars and task bars ask at most 64 pixels, even at 200 %; a larger
// picture (a switcher's) comes from the icon theme, or on Windows from the
// program's own icon, both of which hold every size up to 256. X11 takes
// every size of a window's icon at start, and the two largest held the
// window's start up by a tenth.
constexpr int kLargestWindowIcon = 64;

// Every size the icon was drawn at up to that, so that title bars and task
// bars each pick a sharp one rather than scaling a single picture.
QIcon WindowIcon()
{
    QIcon icon;
    for (const int size : { STREVANE_ICON_SIZES }) {
        if (size <= kLargestWindowIcon)
            icon.addFile(QStringLiteral(":/strevane/strevane-%1.png").arg(size), QSize(size, size));
    }
    return icon;
}

} // namespace

DesktopServices DesktopServices::real()
{
    return {
        Desktop::FindGame,
        Desktop::OpenWebPage,
    };
}

Form1::Form1(QWidget* parent)
    : QMainWindow(parent)
    , m_ownToolkit(std::make_unique<QtToolkit>(this))
    , m_toolkit(m_ownToolkit.get())
    , m_services(DesktopServices::real())
    , m_openMPC(*m_toolkit)
    , m_reads(this, kExitKey)
{
    init();
}

Form1::Form1(Toolkit& toolkit, DesktopServices services, const ReadPace* readPace, QWidget* parent)
    : QMainWindow(parent)
    , m_toolkit(&toolkit)
    , m_services(std::move(services))
    , m_openMPC(toolkit)
    , m_reads(this, kExitKey, readPace)
{
    init();
}

Form1::~Form1() = default;

void Form1::init()
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(kCaption);
    setWindowIcon(WindowIcon());
    // A fixed single border: a title with the window menu and the close box,
    // nothing to minimise, maximise or resize.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint
        | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);

    buildMenu();
    buildControls();
    setAcceptDrops(true);

    layout()->setSizeConstraint(QLayout::SetFixedSize);
    layout()->activate();
    Form_Load();
}

void Form1::showEvent(QShowEvent* event)
{
    // Centred once, when first shown: only then is the frame's size known.
    if (!m_centred) {
        m_centred = true;
        if (const QScreen* shown = screen())
            move(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, frameGeometry().size(),
                shown->availableGeometry())
                     .topLeft());
    }
    QMainWindow::showEvent(event);
}

namespace {

// The file a drop would open: one local file, nothing else.
std::optional<QString> DroppedFile(const QMimeData* data)
{
    if (!data || !data->hasUrls() || data->urls().size() != 1
        || !data->urls().front().isLocalFile())
        return std::nullopt;
    return QDir::toNativeSeparators(LocalFileName(data->urls().front()));
}

} // namespace

void Form1::dragEnterEvent(QDragEnterEvent* event)
{
    if (DroppedFile(event->mimeData()))
        event->acceptProposedAction();
}

void Form1::dropEvent(QDropEvent* event)
{
    const std::optional<QString> file = DroppedFile(event->mimeData());
    if (!file)
        return;
    event->acceptProposedAction();
    guarded([&] {
        if (settleChanges(SaveBefore::Opening))
            openFile(*file);
    });
}

void Form1::closeEvent(QCloseEvent* event)
{
    bool mayClose = false;
    guarded([&] { mayClose = settleChanges(SaveBefore::Closing); });
    event->setAccepted(mayClose);
}

void Form1::buildMenu()
{
    QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
    file->setObjectName(QStringLiteral("file"));
    QAction* about = file->addAction(QStringLiteral("&About"), this, &Form1::about_Click);
    about->setObjectName(QStringLiteral("about"));
    about->setShortcut(Qt::Key_F1);
    file->addAction(QStringLiteral("&Website"), this, &Form1::Web_Click)
        ->setObjectName(QStringLiteral("Web"));
    QAction* exit = file->addAction(QStringLiteral("E&xit"), this, &QWidget::close);
    exit->setObjectName(QStringLiteral("Exit"));
    exit->setShortcut(kExitKey);
}

void Form1::buildControls()
{
    auto* client = new QWidget(this);
    client->setObjectName(QStringLiteral("client"));
    client->setFixedSize(Twips(0, 0, kClientWidth, kClientHeight).size());
    setCentralWidget(client);

    QFont small = font();
    if (small.pointSizeF() > kLargestFontPoints) {
        small.setPointSizeF(kLargestFontPoints);
        setFont(small);
    }

    auto* trackBarStyle = new TrackBarStyle;
    trackBarStyle->setParent(this);

    for (std::size_t index = 0; index < CharFile::kRowCount; ++index) {
        const CharFile::ForcePower& power = CharFile::kForcePowers[index];
        const int top = kRowTop + kRowPitch * index;
        const QString caption = FromCodePage(power.caption);

        auto* label = new QLabel(caption, client);
        label->setObjectName(FromCodePage(power.label));
        label->setGeometry(Twips(kLabelLeft, top, kLabelWidths[index], kRowHeight));

        auto* slider = new QSlider(Qt::Horizontal, client);
        slider->setObjectName(FromCodePage(power.slider));
        slider->setStyle(trackBarStyle);
        slider->setGeometry(Twips(kSliderLeft, top, kSliderWidth, kRowHeight));
        slider->setRange(0, power.highest);
        slider->setSingleStep(1);
        slider->setPageStep(5);
        slider->setValue(0);
        slider->setTickPosition(QSlider::TicksBelow);
        slider->setTickInterval(1);
        slider->setAccessibleName(caption);
        label->setBuddy(slider);
        // The level in words, on hover and while the handle is dragged.
        const auto level = [slider, caption] {
            return QStringLiteral("%1: %2").arg(caption).arg(slider->value());
        };
        slider->setToolTip(level());
        connect(slider, &QSlider::valueChanged, slider, [slider, level] {
            slider->setToolTip(level());
            if (slider->isSliderDown())
                QToolTip::showText(
                    slider->mapToGlobal(QPoint(0, slider->height())), level(), slider);
        });
        connect(slider, &QSlider::valueChanged, this, &Form1::markChanges);

        m_labels[index] = label;
        m_forces[index] = slider;
    }

    m_command1 = new QPushButton(QStringLiteral("Open MPC File"), client);
    m_command1->setObjectName(QStringLiteral("Command1"));
    m_command1->setGeometry(Twips(120, 5640, 1335, 375));
    m_command1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    m_command1->setToolTip(m_command1->shortcut().toString(QKeySequence::NativeText));
    connect(m_command1, &QPushButton::clicked, this, &Form1::Command1_Click);

    m_command2 = new QPushButton(QStringLiteral("Save"), client);
    m_command2->setObjectName(QStringLiteral("Command2"));
    m_command2->setGeometry(Twips(3720, 5640, 1095, 375));
    m_command2->setEnabled(false);
    // A disabled button takes no shortcut, so Ctrl+S saves only when Save may.
    m_command2->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    m_command2->setToolTip(m_command2->shortcut().toString(QKeySequence::NativeText));
    connect(m_command2, &QPushButton::clicked, this, &Form1::Command2_Click);
    auto* clickAtOnce = new ClickAtOnce(this);
    m_command1->installEventFilter(clickAtOnce);
    m_command2->installEventFilter(clickAtOnce);

    m_weirdchar = new TextField(QStringLiteral("\n"), client);
    m_weirdchar->setObjectName(QStringLiteral("Weirdchar"));
    m_weirdchar->setGeometry(Twips(2160, 5760, 975, 285));
    m_weirdchar->hide();

    // Its place lies below the client area; hidden, it never shows.
    m_savefile = new TextField(QStringLiteral("No"), client);
    m_savefile->setObjectName(QStringLiteral("Savefile"));
    m_savefile->setGeometry(Twips(240, 6840, 4455, 285));
    m_savefile->hide();

    QWidget* previous = m_command1;
    for (QSlider* slider : m_forces) {
        setTabOrder(previous, slider);
        previous = slider;
    }
    setTabOrder(previous, m_command2);
    setTabOrder(m_command2, m_command1);
    m_command1->setFocus();
}

void Form1::Form_Load()
{
    // The title shows "*" at its end while the sliders hold changes not saved.
    setWindowTitle(windowTitle()
        + QStringLiteral(" - %1.%2[*]").arg(STREVANE_VERSION_MAJOR).arg(STREVANE_VERSION_MINOR));
    guarded([this] { m_game = m_services.findGame(); });
    Dir = m_game.installPath + QStringLiteral("\\Player");
}

QSlider* Form1::force(int row) const
{
    if (row < 1 || row > static_cast<int>(m_forces.size()))
        throw RuntimeError(Err::SubscriptOutOfRange);
    return m_forces[static_cast<std::size_t>(row - 1)];
}

QLabel* Form1::label(int row) const
{
    if (row < 1 || row > static_cast<int>(m_labels.size()))
        throw RuntimeError(Err::SubscriptOutOfRange);
    return m_labels[static_cast<std::size_t>(row - 1)];
}

template <typename Handler> void Form1::guarded(Handler handler) noexcept
{
    try {
        handler();
    } catch (...) {
        // What no outcome words (memory running out, a fault of the
        // program) gets a box all the same, and the window goes on; what
        // it was goes to standard error, so that a fault leaves a trace.
        std::fprintf(stderr, "strevane: %s\n", CurrentExceptionText().c_str());
        const int error = CurrentErrorNumber();
        try {
            m_toolkit->showMessage(Messages::Failure(error));
        } catch (...) {
        }
    }
}

void Form1::Command1_Click()
{
    guarded([this] {
        if (!settleChanges(SaveBefore::Opening))
            return;
        m_openMPC.InitDir = FromPath(Desktop::DialogFolder(m_game, Dir));
        m_openMPC.DialogTitle = QStringLiteral("Open Jedi Knight MPC File");
        if (m_openMPC.ShowOpen())
            openFile(m_openMPC.FileName());
    });
}

void Form1::openFile(const QString& file)
{
    guarded([&] {
        // The next opening starts where this file was, whether or not it
        // loads, unless the user cancelled the read.
        if (LoadFP(file))
            Dir = QDir::toNativeSeparators(QFileInfo(file).absolutePath());
    });
}

void Form1::endSession()
{
    m_sessionEnded = true;
    m_reads.finish();
}

bool Form1::mayEndSession()
{
    // A read under way holds the window's input back; the question would
    // come in its midst. It is stopped when the session ends.
    if (m_reads.running())
        return true;
    bool mayEnd = false;
    guarded([&] { mayEnd = settleChanges(SaveBefore::Closing); });
    return mayEnd;
}

QString Form1::currentFileName() const
{
    return ShownName(QFileInfo(m_currentFile).fileName());
}

void Form1::markChanges()
{
    setWindowModified(!m_currentFile.isEmpty() && sliderLevels() != m_savedLevels);
}

bool Form1::settleChanges(SaveBefore before)
{
    // Once the session is ending, no one is left to answer.
    if (!isWindowModified() || m_sessionEnded)
        return true;
    const QString question = before == SaveBefore::Closing
        ? Messages::SaveBeforeClosing(currentFileName())
        : Messages::SaveBeforeOpening(currentFileName());
    switch (m_toolkit->askToSave(question, before)) {
    case SaveAnswer::Save:
        return saveLevels();
    case SaveAnswer::Discard:
        return true;
    case SaveAnswer::Cancel:
        break;
    }
    return false;
}

bool Form1::LoadFP(const QString& file)
{
    const QString fileTitle = ShownName(QFileInfo(file).fileName());
    const auto read = m_reads.run(Messages::Reading(fileTitle),
        [path = ToPath(file)](const ReadStop* stop) { return CharFile::LoadLevels(path, stop); });
    if (read.cancelled || !read.outcome)
        return false;
    if (const auto* rejected = std::get_if<CharFile::Rejected>(&*read.outcome)) {
        m_toolkit->showMessage(Messages::InvalidFile(*rejected, fileTitle));
        return true;
    }
    const auto& loaded = std::get<CharFile::Loaded>(*read.outcome);
    for (std::size_t i = 0; i < CharFile::kRowCount; ++i)
        m_forces[i]->setValue(loaded.levels[i]);
    m_command2->setEnabled(true);
    m_currentFile = file;
    m_savedLevels = loaded.levels;
    markChanges();
    m_toolkit->showMessage(Messages::Line21(loaded.message));
    return true;
}

void Form1::Command2_Click()
{
    guarded([this] { saveLevels(); });
}

bool Form1::saveLevels()
{
    // A cancel that came too late to keep the file as it was still reports
    // the save that happened.
    const CharFile::Levels levels = sliderLevels();
    const auto save = m_reads.run(Messages::Saving(currentFileName()),
        [path = ToPath(m_currentFile), levels, w = ToCodePage(m_weirdchar->text())](
            const ReadStop* stop) { return CharFile::Save(path, levels, w, stop); });
    if (!save.outcome)
        return false;
    return std::visit(Overloaded {
                          // Savefile keeps what was written, less the CR LF the write adds.
                          [&](const CharFile::Saved& saved) {
                              m_savefile->setText(FromCodePage(saved.text));
                              m_savedLevels = levels;
                              markChanges();
                              return true;
                          },
                          [this](const CharFile::Refused& refused) {
                              m_toolkit->showMessage(
                                  Messages::SaveRefused(refused, currentFileName()));
                              return false;
                          },
                          [this](const CharFile::Failed& failed) {
                              m_toolkit->showMessage(Messages::SaveFailed(failed));
                              return false;
                          },
                      },
        *save.outcome);
}

CharFile::Levels Form1::sliderLevels() const
{
    CharFile::Levels levels {};
    for (std::size_t i = 0; i < CharFile::kRowCount; ++i)
        levels[i] = m_forces[i]->value();
    return levels;
}

void Form1::about_Click()
{
    guarded([this] { m_toolkit->showMessage(Messages::About()); });
}

void Form1::Web_Click()
{
    guarded([this] {
        m_services.openWebPage(Desktop::WebPageAddress(), this, [this](const RuntimeError& error) {
            m_toolkit->showMessage(Messages::WebError(error));
        });
    });
}
