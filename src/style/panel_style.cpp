// The CPU panel's fonts, colours and small painted controls, for the panel, its rows and its
// drop zones.
#include "style/panel_style.h"

#include "art/system_symbols.h"
#include "platform/x11_window_traits.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

#include "style/velm_widgets.h"

namespace pellwick {

QFont PanelStyle::font(int pixelSize, QFont::Weight weight)
{
    QFont f = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    f.setPixelSize(pixelSize);
    f.setWeight(weight);
    return f;
}

QFont PanelStyle::monospacedDigits(int pixelSize, QFont::Weight weight)
{
    QFont f = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    f.setPixelSize(pixelSize);
    f.setWeight(weight);
    return f;
}

QFont PanelStyle::caption()
{
    return font(10);
}

QFont PanelStyle::callout()
{
    return font(12);
}

QColor PanelStyle::secondary()
{
    return VelmTheme::muted();
}

QLabel* PanelStyle::plainLabel(const QString& text, const QFont& font, const QColor& color, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->setFont(font);
    setLabelColor(label, color);
    return label;
}

void PanelStyle::setLabelColor(QLabel* label, const QColor& color)
{
    QPalette pal = label->palette();
    if (pal.color(QPalette::WindowText) == color)
        return;
    pal.setColor(QPalette::WindowText, color);
    pal.setColor(QPalette::Text, color);
    label->setPalette(pal);
}

void PanelStyle::styleMenu(QMenu* menu)
{
    menu->setStyleSheet(QStringLiteral("QMenu { background: %1; color: %2; border: 1px solid %3; padding: 4px 0; }"
                                       "QMenu::item { padding: 4px 18px; }"
                                       "QMenu::item:selected { background: %4; color: white; }"
                                       "QMenu::item:disabled { color: %5; }"
                                       "QMenu::separator { height: 1px; background: %6; margin: 4px 8px; }")
                            .arg(VelmTheme::paper().name(), VelmTheme::ink().name(), VelmTheme::edge().name(),
                                 VelmTheme::accent().name(), VelmTheme::muted().name(), VelmTheme::line().name()));
    menu->setFont(font(12));
}

QMenu* PanelStyle::menu(QWidget* parent)
{
    auto* m = new QMenu(parent);
    styleMenu(m);
    return m;
}

PanelDivider::PanelDivider(int leadingInset, QWidget* parent) : QFrame(parent), inset_(leadingInset)
{
    setFixedHeight(1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void PanelDivider::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    p.fillRect(rtl ? QRect(0, 0, width() - inset_, 1) : QRect(inset_, 0, width() - inset_, 1), VelmTheme::line());
}

SymbolButton::SymbolButton(QString symbol, int symbolSize, QSize frame, QWidget* parent)
    : QAbstractButton(parent), symbol_(std::move(symbol)), symbolSize_(symbolSize), frame_(frame), color_(VelmTheme::ink())
{
    setFixedSize(frame_);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
}

void SymbolButton::setSymbol(const QString& symbol)
{
    if (symbol_ == symbol)
        return;
    symbol_ = symbol;
    update();
}

void SymbolButton::setColor(const QColor& color)
{
    color_ = color;
    update();
}

void SymbolButton::enterEvent(QEnterEvent*)
{
    hovered_ = true;
    update();
}

void SymbolButton::leaveEvent(QEvent*)
{
    hovered_ = false;
    update();
}

void SymbolButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    if (isEnabled() && (hovered_ || isDown() || (hasFocus() && window()->testAttribute(Qt::WA_KeyboardFocusChange)))) {
        QColor wash = VelmTheme::accent();
        wash.setAlphaF(isDown() ? 0.22 : 0.12);
        p.setRenderHint(QPainter::Antialiasing, false);
        p.fillPath(VelmPixelShape(2).path(QRectF(rect())), wash);
    }
    QColor c = isEnabled() ? color_ : VelmTheme::muted();
    if (!isEnabled())
        c.setAlphaF(0.45);
    const qreal ratio = devicePixelRatioF();
    const QPixmap pm = SystemSymbols::shared().pixmap(symbol_, c, symbolSize_, ratio);
    const QSizeF logical = QSizeF(pm.size()) / pm.devicePixelRatio();
    p.drawPixmap(QPointF((width() - logical.width()) / 2, (height() - logical.height()) / 2), pm);
}

TextButton::TextButton(const QString& text, QWidget* parent) : QAbstractButton(parent)
{
    setText(text);
    setFont(PanelStyle::font(11));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
}

QSize TextButton::sizeHint() const
{
    const QFontMetrics m(font());
    return {m.horizontalAdvance(text()) + 12, m.height() + 8};
}

void TextButton::enterEvent(QEnterEvent*)
{
    hovered_ = true;
    update();
}

void TextButton::leaveEvent(QEvent*)
{
    hovered_ = false;
    update();
}

void TextButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    if (hovered_ || isDown() || (hasFocus() && window()->testAttribute(Qt::WA_KeyboardFocusChange))) {
        QColor wash = VelmTheme::accent();
        wash.setAlphaF(isDown() ? 0.22 : 0.12);
        p.fillPath(VelmPixelShape(2).path(QRectF(rect())), wash);
    }
    p.setPen(VelmTheme::accent());
    p.setFont(font());
    p.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, text());
}

PanelAlert::PanelAlert(const QString& title, const QString& message, std::vector<Button> buttons, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint), buttons_(std::move(buttons))
{
    setAttribute(Qt::WA_DeleteOnClose);
    setAttribute(Qt::WA_TranslucentBackground, false);
    setWindowTitle(title);
    setMinimumWidth(300);
    setMaximumWidth(360);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(22, 20, 22, 18);
    layout->setSpacing(10);
    heading_ = PanelStyle::plainLabel(title, PanelStyle::font(14, QFont::DemiBold), VelmTheme::ink(), this);
    heading_->setObjectName(QStringLiteral("alertTitle"));
    heading_->setWordWrap(true);
    layout->addWidget(heading_);
    body_ = PanelStyle::plainLabel(message, PanelStyle::font(12), VelmTheme::ink(), this);
    body_->setObjectName(QStringLiteral("alertMessage"));
    body_->setWordWrap(true);
    body_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(body_);
    layout->addSpacing(6);

    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    row->addStretch(1);
    for (int i = 0; i < static_cast<int>(buttons_.size()); ++i) {
        const Button& b = buttons_[static_cast<std::size_t>(i)];
        QString label = b.title;
        label.replace(QLatin1Char('&'), QStringLiteral("&&"));
        auto* button = new VelmButton(label, VelmButtonStyle(b.role == Role::normal && i == 0), this);
        button->setObjectName(b.objectName);
        button->setAccessibleName(b.title);
        connect(button, &QPushButton::clicked, this, [this, i] { answer(i); });
        if (i == 0)
            button->setDefault(true);
        row->addWidget(button);
        buttonWidgets_.push_back(button);
    }
    layout->addLayout(row);

    // Closed by an answer or dismissed: the window it belongs to is the active one again, so
    // that window's keys (Escape) and its closing on focus loss work as before it opened.
    // Decided on the next turn, once a follow-up alert (the result after a confirmation) has
    // opened: that one keeps the keyboard instead.
    connect(this, &QDialog::finished, this, [this] {
        QPointer<QWidget> host = parentWidget() ? parentWidget()->window() : nullptr;
        if (!host)
            return;
        QTimer::singleShot(0, host, [host] {
            if (host && host->isVisible() && !QApplication::activeModalWidget()) {
                host->raise();
                host->activateWindow();
            }
        });
    });
}

void PanelAlert::setTexts(const QString& title, const QString& message, const QStringList& buttonTitles)
{
    setWindowTitle(title);
    heading_->setText(title);
    body_->setText(message);
    for (std::size_t i = 0; i < buttonWidgets_.size() && i < static_cast<std::size_t>(buttonTitles.size()); ++i) {
        const QString& t = buttonTitles[static_cast<qsizetype>(i)];
        QString label = t;
        label.replace(QLatin1Char('&'), QStringLiteral("&&"));
        buttonWidgets_[i]->setText(label);
        buttonWidgets_[i]->setAccessibleName(t);
        buttons_[i].title = t;
    }
    adjustSize();
}

void PanelAlert::present()
{
    setWindowModality(Qt::WindowModal);
    adjustSize();
    if (QWidget* host = parentWidget() ? parentWidget()->window() : nullptr) {
        const QRect frame = host->geometry();
        move(frame.center() - QPoint(width() / 2, height() / 2));
    }
    show();
    raise();
    activateWindow();
}

bool PanelAlert::event(QEvent* event)
{
    // A part of its panel: no taskbar or pager entry of its own. Marked as its window is made,
    // before it is mapped, where the window manager reads it. (Made any earlier, with winId()
    // before showing, the window-modal alert leaves its panel deaf to clicks once it has gone.)
    if (event->type() == QEvent::WinIdChange && windowHandle())
        X11WindowTraits::keepOutOfTaskbar(windowHandle());
    return QDialog::event(event);
}

void PanelAlert::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), VelmTheme::paper());
    p.setPen(QPen(VelmTheme::edge(), 2));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(rect()).adjusted(1, 1, -1, -1));
}

void PanelAlert::answer(int index)
{
    if (answered_)
        return;
    answered_ = true;
    const std::function<void()> action = buttons_[static_cast<std::size_t>(index)].action;
    const bool cancel = buttons_[static_cast<std::size_t>(index)].role == Role::cancel;
    if (action)
        action();
    cancel ? reject() : accept();
}

void PanelAlert::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QDialog::keyPressEvent(event);
}

void PanelAlert::closeEvent(QCloseEvent* event)
{
    // Closed without a button: the cancel button's answer when there is one.
    if (!answered_) {
        answered_ = true;
        for (const Button& b : buttons_)
            if (b.role == Role::cancel && b.action)
                b.action();
    }
    QDialog::closeEvent(event);
}

}  // namespace pellwick
