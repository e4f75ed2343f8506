// One process row of the CPU panel: badge, name, detail line, stop button and menu, updated in
// place on each tick; the drag source of a process.
#include "cpu_panel/process_row.h"

#include "art/system_symbols.h"
#include "core/localization.h"
#include "core/outside_text.h"
#include "core/velm_theme.h"
#include "core/whole_number.h"
#include "style/panel_style.h"
#include "cpu_panel/process_drag_payload.h"
#include "cpu_panel/rendered_text.h"
#include "platform/linux_desktop_env.h"

#include <QApplication>
#include <QDrag>
#include <QHBoxLayout>
#include <QTextDocument>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace pellwick {

namespace {

class CpuBadge : public QWidget {
public:
    explicit CpuBadge(QWidget* parent) : QWidget(parent)
    {
        setFixedSize(44, 40);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

    void setValue(double cpu)
    {
        const QString text = ProcessRow::badgeText(cpu);
        const QColor colour = VelmTheme::pressureColor(cpu);
        if (text == text_ && colour == colour_)
            return;
        text_ = text;
        colour_ = colour;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        QColor fill = colour_;
        fill.setAlphaF(0.13);
        p.fillPath(VelmPixelShape(3).path(QRectF(rect())), fill);
        p.setPen(VelmTheme::ink());
        p.setFont(PanelStyle::monospacedDigits(13, QFont::DemiBold));
        p.drawText(rect(), Qt::AlignCenter, text_);
    }

private:
    QString text_;
    QColor colour_;
};

// A one-line label of outside text that ends in "…" when the row is too narrow; text() keeps
// the whole name.
class ElidingLabel : public QLabel {
public:
    explicit ElidingLabel(QWidget* parent) : QLabel(parent)
    {
        setTextFormat(Qt::PlainText);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    }
    QSize minimumSizeHint() const override { return {20, QLabel::minimumSizeHint().height()}; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setPen(palette().color(QPalette::WindowText));
        p.setFont(font());
        p.drawText(contentsRect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                   fontMetrics().elidedText(text(), Qt::ElideRight, contentsRect().width()));
    }
};

void setText(QLabel* label, const QString& text)
{
    if (label->text() != text)
        label->setText(text);
}

// Tool tips guess rich text from the text itself: outside text (a process name, a reason
// that quotes one) is escaped so that it always shows as written.
void setToolTipIfChanged(QWidget* w, const QString& plain)
{
    const QString tip = plain.isEmpty() ? QString() : Qt::convertFromPlainText(OutsideText::shown(plain), Qt::WhiteSpaceNormal);
    if (w->toolTip() != tip)
        w->setToolTip(tip);
}

}  // namespace

QString ProcessRow::badgeText(double cpuPercent)
{
    return QString::number(WholeNumber::truncated(cpuPercent, 1e12));
}

QString ProcessRow::cpuText(double cpuPercent)
{
    const double shown = std::isfinite(cpuPercent) ? std::clamp(cpuPercent, -1e12, 1e12) : 0.0;
    return QString::number(shown, 'f', 1) + QLatin1Char('%');
}

bool ProcessRow::isWarm(const MonitoredProcess& process, double threshold)
{
    return process.secondsAboveThreshold >= threshold;
}

QString ProcessRow::detailText(const MonitoredProcess& process)
{
    QStringList items{cpuText(process.sample.cpuPercent), QStringLiteral("·"),
                      L("누적 ", compactDuration(process.secondsAboveThreshold))};
    if (process.safety.kind != ProtectionKind::none)
        items.push_back(QStringLiteral("· ") + ProtectionKinds::title(process.safety.kind));
    return items.join(QLatin1Char(' '));
}

QString ProcessRow::shownReason(const MonitoredProcess& process)
{
    return RenderedText::inLanguage(process.safety.reason, L10n::language());
}

QString ProcessRow::pidLine(const MonitoredProcess& process)
{
    return QStringLiteral("PID ") + QString::number(process.sample.pid) + QStringLiteral(" · ") + shownReason(process);
}

ProcessRow::ProcessRow(const MonitoredProcess& process, double threshold, std::function<void()> terminate,
                       std::function<void()> ignore, std::function<void()> allowAutomatic, QWidget* parent)
    : QWidget(parent),
      process_(process),
      threshold_(threshold),
      terminate_(std::move(terminate)),
      ignore_(std::move(ignore)),
      allowAutomatic_(std::move(allowAutomatic))
{
    setObjectName(QStringLiteral("processRow"));
    setFixedHeight(60);
    setAttribute(Qt::WA_Hover);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(18, 10, 18, 10);
    layout->setSpacing(12);

    badge_ = new CpuBadge(this);
    layout->addWidget(badge_);

    auto* column = new QVBoxLayout;
    column->setSpacing(4);
    column->setContentsMargins(0, 0, 0, 0);
    auto* nameLine = new QHBoxLayout;
    nameLine->setSpacing(6);
    name_ = new ElidingLabel(this);
    name_->setFont(PanelStyle::font(13, QFont::Medium));
    PanelStyle::setLabelColor(name_, VelmTheme::ink());
    name_->setObjectName(QStringLiteral("processName"));
    nameLine->addWidget(name_, 0);
    bolt_ = new QLabel(this);
    bolt_->setObjectName(QStringLiteral("automaticRuleMarker"));
    bolt_->setFixedSize(12, 12);
    nameLine->addWidget(bolt_);
    nameLine->addStretch(1);
    column->addLayout(nameLine);

    auto* detail = new QHBoxLayout;
    detail->setSpacing(6);
    cpu_ = PanelStyle::plainLabel(QString(), PanelStyle::monospacedDigits(10), PanelStyle::secondary(), this);
    dot_ = PanelStyle::plainLabel(QStringLiteral("·"), PanelStyle::caption(), PanelStyle::secondary(), this);
    accumulated_ = PanelStyle::plainLabel(QString(), PanelStyle::caption(), PanelStyle::secondary(), this);
    protection_ = PanelStyle::plainLabel(QString(), PanelStyle::caption(), PanelStyle::secondary(), this);
    cpu_->setObjectName(QStringLiteral("processCPU"));
    accumulated_->setObjectName(QStringLiteral("processAccumulated"));
    protection_->setObjectName(QStringLiteral("processProtection"));
    for (QLabel* l : {cpu_, dot_, accumulated_, protection_})
        detail->addWidget(l);
    detail->addStretch(1);
    column->addLayout(detail);
    layout->addLayout(column, 1);

    layout->addSpacing(4);
    stop_ = new SymbolButton(QStringLiteral("stop.circle"), 16, QSize(24, 24), this);
    stop_->setObjectName(QStringLiteral("stopButton"));
    connect(stop_, &QAbstractButton::clicked, this, [this] {
        if (terminate_)
            terminate_();
    });
    layout->addWidget(stop_);

    menuButton_ = new SymbolButton(QStringLiteral("ellipsis.circle"), 16, QSize(24, 24), this);
    menuButton_->setObjectName(QStringLiteral("actionsButton"));
    menu_ = PanelStyle::menu(this);
    menu_->setObjectName(QStringLiteral("processActions"));
    terminateAction_ = menu_->addAction(QString());
    ignoreAction_ = menu_->addAction(QString());
    allowAction_ = menu_->addAction(QString());
    menu_->addSeparator();
    pidAction_ = menu_->addAction(QString());
    pidAction_->setEnabled(false);
    connect(terminateAction_, &QAction::triggered, this, [this] {
        if (terminate_)
            terminate_();
    });
    connect(ignoreAction_, &QAction::triggered, this, [this] {
        if (ignore_)
            ignore_();
    });
    connect(allowAction_, &QAction::triggered, this, [this] {
        if (allowAutomatic_)
            allowAutomatic_();
    });
    connect(menuButton_, &QAbstractButton::clicked, this, [this] {
        menu_->popup(menuButton_->mapToGlobal(QPoint(0, menuButton_->height())));
    });
    layout->addWidget(menuButton_);

    retranslate();
    apply(true);
}

void ProcessRow::setProcess(const MonitoredProcess& process, double threshold)
{
    if (process == process_ && threshold == threshold_)
        return;
    process_ = process;
    threshold_ = threshold;
    apply(false);
}

void ProcessRow::retranslate()
{
    setText(accumulated_, L("누적 ", compactDuration(process_.secondsAboveThreshold)));
    terminateAction_->setText(L("종료 요청"));
    ignoreAction_->setText(L("무시 목록에 추가"));
    allowAction_->setText(L("자동 종료 허용"));
    bolt_->setToolTip(L("자동 종료가 명시적으로 허용됨"));
    menuButton_->setAccessibleName(L("무시 목록에 추가") + QStringLiteral(" · ") + L("자동 종료 허용"));
    apply(true);
}

void ProcessRow::apply(bool force)
{
    const MonitoredProcess& p = process_;
    static_cast<CpuBadge*>(badge_)->setValue(p.sample.cpuPercent);

    setToolTipIfChanged(name_, p.sample.name);
    setText(name_, OutsideText::shown(p.sample.name));
    if (force || bolt_->isVisibleTo(this) != p.hasAutomaticRule) {
        if (p.hasAutomaticRule && bolt_->pixmap().isNull())
            bolt_->setPixmap(SystemSymbols::shared().pixmap(QStringLiteral("bolt.shield.fill"), VelmTheme::cool(), 12,
                                                            devicePixelRatioF()));
        bolt_->setVisible(p.hasAutomaticRule);
    }

    const bool warm = isWarm(p, threshold_);
    const QColor detailColour = warm ? VelmTheme::warm() : PanelStyle::secondary();
    for (QLabel* l : {cpu_, dot_, accumulated_, protection_})
        PanelStyle::setLabelColor(l, detailColour);
    warm_ = warm;
    setText(cpu_, cpuText(p.sample.cpuPercent));
    setText(accumulated_, L("누적 ", compactDuration(p.secondsAboveThreshold)));
    const bool protectedRow = p.safety.kind != ProtectionKind::none;
    if (protectedRow)
        setText(protection_, QStringLiteral("· ") + ProtectionKinds::title(p.safety.kind));
    protection_->setVisible(protectedRow);

    setToolTipIfChanged(this, reason());
    stop_->setEnabled(!p.safety.blocksManualTermination);
    setToolTipIfChanged(stop_, p.safety.blocksManualTermination ? reason() : L("종료 요청"));
    stop_->setAccessibleName(L("종료 요청") + QStringLiteral(" · ") + p.sample.name);

    terminateAction_->setEnabled(!p.safety.blocksManualTermination);
    ignoreAction_->setEnabled(!p.isIgnored);
    allowAction_->setEnabled(!p.hasAutomaticRule && !p.safety.blocksAutomaticTermination);
    QString pid = QStringLiteral("PID ") + QString::number(p.sample.pid) + QStringLiteral(" · ") + reason();
    pid.replace(QLatin1Char('&'), QStringLiteral("&&"));
    if (pidAction_->text() != pid)
        pidAction_->setText(pid);
}

const QString& ProcessRow::reason()
{
    // Rendered again only when the monitor's text or the language changed: most reasons stay
    // the same from one tick to the next.
    const AppLanguage language = L10n::language();
    if (reasonSource_ != process_.safety.reason || reasonLanguage_ != language || reason_.isNull()) {
        reasonSource_ = process_.safety.reason;
        reasonLanguage_ = language;
        reason_ = RenderedText::inLanguage(reasonSource_, language);
    }
    return reason_;
}

void ProcessRow::paintEvent(QPaintEvent*)
{
    if (!hovered_)
        return;
    QPainter p(this);
    QColor wash = VelmTheme::accent();
    wash.setAlphaF(0.06);
    p.fillRect(rect(), wash);
}

void ProcessRow::enterEvent(QEnterEvent*)
{
    hovered_ = true;
    QWidget::update();
}

void ProcessRow::leaveEvent(QEvent*)
{
    hovered_ = false;
    QWidget::update();
}

void ProcessRow::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        pressed_ = true;
        pressPos_ = event->position().toPoint();
    }
    QWidget::mousePressEvent(event);
}

void ProcessRow::mouseMoveEvent(QMouseEvent* event)
{
    if (!pressed_ || !(event->buttons() & Qt::LeftButton))
        return;
    if ((event->position().toPoint() - pressPos_).manhattanLength() < QApplication::startDragDistance())
        return;
    pressed_ = false;
    makeDrag(pressPos_)->exec(Qt::CopyAction);
}

QImage ProcessRow::dragPicture(const QImage& row, bool compositor)
{
    QImage out(row.size(), QImage::Format_ARGB32_Premultiplied);
    out.setDevicePixelRatio(row.devicePixelRatio());
    out.fill(Qt::transparent);
    if (compositor) {
        QPainter p(&out);
        p.setOpacity(dragOpacity);
        p.drawImage(QPoint(0, 0), row);
        return out;
    }
    const QImage whole = row.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < whole.height(); ++y) {
        const auto* from = reinterpret_cast<const QRgb*>(whole.constScanLine(y));
        auto* to = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = (y & 1); x < whole.width(); x += 2) {
            if (qAlpha(from[x]) == 0)
                continue;  // clear stays clear
            const QRgb c = qUnpremultiply(from[x]);
            to[x] = qRgb(qRed(c), qGreen(c), qBlue(c));
        }
    }
    return out;
}

QDrag* ProcessRow::makeDrag(QPoint pressPoint)
{
    // Built when the drag starts, from the row as it is now.
    auto* drag = new QDrag(this);
    drag->setMimeData(ProcessDragPayload(process_.sample).mimeData());
    const bool compositor = compositor_ ? compositor_() : LinuxDesktopEnv::shared().compositorPresent();
    // The row on the panel's paper, as it looks in the list.
    const QPixmap drawn = grab();
    QImage onPaper(drawn.size(), QImage::Format_ARGB32_Premultiplied);
    onPaper.setDevicePixelRatio(drawn.devicePixelRatio());
    onPaper.fill(VelmTheme::paper());
    {
        QPainter p(&onPaper);
        p.drawPixmap(QPoint(0, 0), drawn);
    }
    drag->setPixmap(QPixmap::fromImage(dragPicture(onPaper, compositor)));
    drag->setHotSpot(pressPoint);
    return drag;
}

}  // namespace pellwick
