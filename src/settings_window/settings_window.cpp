// The settings window with its sidebar of pages, built by the composition root on first request.
#include "settings_window/settings_window.h"

#include "core/app_settings.h"
#include "core/localization.h"
#include "core/velm_theme.h"
#include "style/velm_control_style.h"
#include "style/velm_symbols.h"
#include "style/window_fit.h"
#include "settings_window/settings_pages.h"

#include <QCoreApplication>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QPainter>
#include <QShortcut>
#include <QTextLayout>
#include <QVBoxLayout>

namespace pellwick {

namespace {

constexpr int kIconSize = 16;
constexpr int kSidebarPadding = 19;
// A row fills the sidebar inside its padding; its title starts after the icon.
constexpr int kRowWidth = SettingsWindow::sidebarWidth - 2 * kSidebarPadding;
constexpr int kTextLeft = 11 + kIconSize + 8;
constexpr int kTextRight = 6;
constexpr int kMaxTitleLines = 2;

QFont rowFont()
{
    QFont f = VelmControlStyle::font(VelmTextStyle::body);
    f.setPixelSize(12);
    f.setWeight(QFont::Medium);
    return f;
}

// The sidebar's background: lavender at 0.65 over the window's sky.
class SidebarPanel : public QWidget {
public:
    explicit SidebarPanel(QWidget* parent) : QWidget(parent) {}

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), VelmTheme::sky());
        p.setOpacity(0.65);
        p.fillRect(rect(), VelmTheme::lavender());
    }
};

class LineRule : public QWidget {
public:
    LineRule(Qt::Orientation orientation, QWidget* parent) : QWidget(parent)
    {
        if (orientation == Qt::Vertical)
            setFixedWidth(1);
        else
            setFixedHeight(1);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), VelmTheme::line());
    }
};

// `text` broken at word boundaries into lines no wider than `width` where the words allow.
QStringList wrapAtWords(const QString& text, const QFont& font, int width)
{
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    QStringList lines;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        lines << text.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    return lines;
}

// The sidebar's note: dimmed small text whose lines stand 4 pixels further apart than the
// font's own line spacing. Lines break where the text breaks them and wrap at words.
class SidebarNote : public QLabel {
public:
    static constexpr int extraLineSpacing = 4;

    explicit SidebarNote(QWidget* parent) : QLabel(parent)
    {
        setTextFormat(Qt::PlainText);
        setFont(VelmControlStyle::font(VelmTextStyle::caption2));
        setProperty("velmSecondary", true);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    }

    QStringList lines(int width) const
    {
        QStringList lines;
        for (const QString& paragraph : text().split(QLatin1Char('\n')))
            lines << (paragraph.isEmpty() ? QStringList{QString()} : wrapAtWords(paragraph, font(), width));
        return lines;
    }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override
    {
        const qsizetype count = lines(width).size();
        if (count == 0)
            return 0;
        const QFontMetrics m(font());
        return static_cast<int>(count) * m.lineSpacing() + static_cast<int>(count - 1) * extraLineSpacing;
    }
    QSize sizeHint() const override
    {
        return {kRowWidth, heightForWidth(kRowWidth)};
    }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setFont(font());
        p.setPen(palette().color(QPalette::WindowText));
        const int step = QFontMetrics(font()).lineSpacing();
        int top = 0;
        for (const QString& line : lines(width())) {
            p.drawText(QRect(0, top, width(), step), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, line);
            top += step + extraLineSpacing;
        }
    }
};

// The window's own background.
class SkyBackground : public QWidget {
public:
    explicit SkyBackground(QWidget* parent) : QWidget(parent) {}

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), VelmTheme::sky());
    }
};

}  // namespace

// ---- SettingsSidebarRow --------------------------------------------------------------------

SettingsSidebarRow::SettingsSidebarRow(SettingsPage page, QWidget* parent) : QAbstractButton(parent), page_(page)
{
    setObjectName(QStringLiteral("settings-sidebar-") + SettingsPages::rawValue(page));
    setFont(rowFont());
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    retranslate();
}

void SettingsSidebarRow::setSelected(bool selected)
{
    if (selected_ == selected)
        return;
    selected_ = selected;
    update();
}

void SettingsSidebarRow::retranslate()
{
    setText(SettingsPages::title(page_));
    setAccessibleName(text());
    updateGeometry();
    update();
}

QStringList SettingsSidebarRow::titleLines() const
{
    const QFontMetrics m(font());
    const int width = kRowWidth - kTextLeft - kTextRight;
    const QString title = text();
    if (m.horizontalAdvance(title) <= width)
        return {title};
    QStringList lines = wrapAtWords(title, font(), width);
    if (lines.size() > kMaxTitleLines) {
        const QString rest = QStringList(lines.mid(kMaxTitleLines - 1)).join(QLatin1Char(' '));
        lines = lines.mid(0, kMaxTitleLines - 1);
        lines << rest;
    }
    for (QString& line : lines)
        line = m.elidedText(line, Qt::ElideRight, width);  // a single word wider than the row
    return lines;
}

QSize SettingsSidebarRow::sizeHint() const
{
    const QFontMetrics m(font());
    const qsizetype lines = titleLines().size();
    const int textHeight = lines > 1 ? static_cast<int>(lines) * m.lineSpacing() : m.height();
    return {kRowWidth, 12 + std::max(textHeight, kIconSize) + 12};
}

void SettingsSidebarRow::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    if (selected_) {
        p.fillRect(rect(), VelmTheme::paper());
        QColor outline = VelmTheme::edge();
        outline.setAlphaF(0.6f);
        p.setPen(QPen(outline, 1));
        p.drawRect(r);
    } else if (underMouse()) {
        QColor hover = VelmTheme::paper();
        hover.setAlphaF(0.45f);
        p.fillRect(rect(), hover);
    }
    const QColor ink = selected_ ? VelmTheme::accent() : VelmTheme::ink();
    const int y = (height() - kIconSize) / 2;
    p.drawPixmap(11, y, VelmControlStyle::symbol(SettingsPages::rawValue(page_), ink, kIconSize));
    p.setPen(VelmTheme::ink());
    p.setFont(font());
    const QStringList lines = titleLines();
    const int textWidth = width() - kTextLeft - kTextRight;
    if (lines.size() == 1) {
        p.drawText(QRect(kTextLeft, 0, textWidth, height()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                   lines.front());
        return;
    }
    const int spacing = QFontMetrics(font()).lineSpacing();
    int top = (height() - static_cast<int>(lines.size()) * spacing) / 2;
    for (const QString& line : lines) {
        p.drawText(QRect(kTextLeft, top, textWidth, spacing), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                   line);
        top += spacing;
    }
}

// ---- SettingsWindow ------------------------------------------------------------------------

SettingsWindow::SettingsWindow(AppSettings& settings, QWidget* parent)
    // A size of its own: the window manager offers closing and minimising, never maximising.
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      settings_(settings)
{
    setObjectName(QStringLiteral("settings-window"));
    setWindowTitle(QStringLiteral("Pellwick"));
    setFixedSize(windowWidth, windowHeight);
    VelmControlStyle::apply(this);

    for (const SettingsPage page : SettingsPages::allCases())
        factories_[page] = defaultSettingsPageFactory(page);

    auto* root = new QHBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    auto* background = new SkyBackground(this);
    root->addWidget(background);
    auto* columns = new QHBoxLayout(background);
    columns->setContentsMargins(0, 0, 0, 0);
    columns->setSpacing(0);

    // The sidebar.
    auto* sidebar = new SidebarPanel(background);
    sidebar->setObjectName(QStringLiteral("settings-sidebar"));
    sidebar->setFixedWidth(sidebarWidth);
    auto* side = new QVBoxLayout(sidebar);
    side->setContentsMargins(kSidebarPadding, kSidebarPadding, kSidebarPadding, kSidebarPadding);
    side->setSpacing(7);
    product_ = new QLabel(QStringLiteral("Pellwick"), sidebar);
    product_->setObjectName(QStringLiteral("settings-product-title"));
    product_->setTextFormat(Qt::PlainText);
    product_->setContentsMargins(0, 0, 0, 22 - 7);
    side->addWidget(product_);
    for (const SettingsPage page : SettingsPages::allCases()) {
        auto* row = new SettingsSidebarRow(page, sidebar);
        rows_[page] = row;
        side->addWidget(row);
        connect(row, &QAbstractButton::clicked, this, [this, page] { settings_.setSelectedSettingsPage(page); });
    }
    side->addStretch(1);
    note_ = new SidebarNote(sidebar);
    note_->setObjectName(QStringLiteral("settings-sidebar-note"));
    side->addWidget(note_);
    version_ = new QLabel(QStringLiteral("Pellwick ") + QCoreApplication::applicationVersion(), sidebar);
    version_->setObjectName(QStringLiteral("settings-version"));
    version_->setTextFormat(Qt::PlainText);
    version_->setFont(VelmControlStyle::monospaced(9));
    version_->setProperty("velmSecondary", true);
    version_->setContentsMargins(0, 8 - 7, 0, 0);
    side->addWidget(version_);
    columns->addWidget(sidebar);

    columns->addWidget(new LineRule(Qt::Vertical, background));

    // The page column: header, divider, page.
    auto* column = new QWidget(background);
    auto* col = new QVBoxLayout(column);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    auto* header = new QWidget(column);
    auto* head = new QHBoxLayout(header);
    head->setContentsMargins(22, 22, 22, 22);
    pageTitle_ = new QLabel(header);
    pageTitle_->setObjectName(QStringLiteral("settings-page-title"));
    pageTitle_->setTextFormat(Qt::PlainText);
    head->addWidget(pageTitle_);
    head->addStretch(1);
    auto* caption = new QLabel(QStringLiteral("pellwick.settings"), header);
    caption->setTextFormat(Qt::PlainText);
    caption->setFont(VelmControlStyle::monospaced(9));
    caption->setProperty("velmSecondary", true);
    head->addWidget(caption);
    col->addWidget(header);
    col->addWidget(new LineRule(Qt::Horizontal, column));
    auto* holder = new QWidget(column);
    pageHolder_ = new QVBoxLayout(holder);
    pageHolder_->setContentsMargins(0, 0, 0, 0);
    col->addWidget(holder, 1);
    columns->addWidget(column, 1);

    auto* close = new QShortcut(QKeySequence::Close, this);
    connect(close, &QShortcut::activated, this, &QWidget::close);

    connect(&settings_, &AppSettings::selectedSettingsPageChanged, this, [this](SettingsPage page) {
        // The row of the page already shown sets the same page again: the page, its scroll
        // position and whatever was typed or chosen on it stay as they are.
        if (page_ && page == shownPage_)
            return;
        showPage(page);
    });
    connect(&settings_, &AppSettings::languageChanged, this, [this] { retranslate(); });

    retranslate();
}

SettingsWindow::~SettingsWindow() = default;

SettingsSidebarRow* SettingsWindow::sidebarRow(SettingsPage page) const
{
    const auto it = rows_.find(page);
    return it == rows_.end() ? nullptr : it->second;
}

void SettingsWindow::setPageFactory(SettingsPage page, SettingsPageFactory factory)
{
    factories_[page] = std::move(factory);
    if (page == shownPage_)
        rebuildPage();
}

void SettingsWindow::present()
{
    if (shownPage_ != settings_.selectedSettingsPage() || !page_)
        showPage(settings_.selectedSettingsPage());
    if (isMinimized())
        setWindowState(windowState() & ~Qt::WindowMinimized);
    // The first time centred and no taller than the screen's usable area (a low screen
    // scrolls the page); afterwards where the user left it.
    if (!placed_) {
        placed_ = true;
        WindowFit::centre(this, QSize(windowWidth, windowHeight));
    }
    show();
    raise();
    activateWindow();
}

void SettingsWindow::openPage(SettingsPage page)
{
    settings_.setSelectedSettingsPage(page);
    present();
}

void SettingsWindow::showPage(SettingsPage page)
{
    shownPage_ = page;
    for (const auto& [p, row] : rows_)
        row->setSelected(p == page);
    pageTitle_->setText(SettingsPages::title(page));
    rebuildPage();
}

void SettingsWindow::rebuildPage()
{
    if (page_) {
        // The old page may be the sender of the change that brought us here: take it out of
        // the window at once, delete it once its handlers have returned.
        QWidget* old = page_;
        page_ = nullptr;
        pageHolder_->removeWidget(old);
        old->hide();
        old->setParent(nullptr);
        old->deleteLater();
    }
    const auto it = factories_.find(shownPage_);
    QWidget* holder = pageHolder_->parentWidget();
    QWidget* built = (it != factories_.end() && it->second) ? it->second(settings_, holder) : nullptr;
    if (!built)
        built = buildPlaceholderPage(settings_, shownPage_, holder);
    page_ = built;
    pageHolder_->addWidget(page_);
    page_->show();
}

void SettingsWindow::retranslate()
{
    // The heading font follows the language: the pixel font for English.
    product_->setFont(VelmTheme::heading(17));
    pageTitle_->setFont(VelmTheme::heading(18));
    for (const auto& [page, row] : rows_)
        row->retranslate();
    note_->setText(L("컴퓨터와 함께하는\n작은 친구"));
    showPage(settings_.selectedSettingsPage());
}

}  // namespace pellwick
