// The list that makes rows only for the entries in view, for the rules and ignore pages.
#include "settings_window/lazy_row_list.h"

#include <QApplication>
#include <QEvent>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>

namespace pellwick {

namespace {

bool takesTab(const QWidget* w, const QWidget* window)
{
    return w->isEnabled() && w->isVisibleTo(window) && (w->focusPolicy() & Qt::TabFocus) != 0 && !w->focusProxy();
}

// The widgets of `row` that Tab stops at, in the order Tab visits them.
std::vector<QWidget*> tabStops(QWidget* row)
{
    std::vector<QWidget*> stops;
    for (QWidget* w = row->nextInFocusChain(); w != row && row->isAncestorOf(w); w = w->nextInFocusChain()) {
        if (takesTab(w, row->window()))
            stops.push_back(w);
    }
    return stops;
}

}  // namespace

void replaceListArea(QVBoxLayout* body, QWidget*& current, QWidget* next)
{
    if (current) {
        body->removeWidget(current);
        current->hide();
        current->deleteLater();
    }
    current = next;
    body->addWidget(next);
}

LazyRowList::LazyRowList(Rows rows, QWidget* parent) : QAbstractScrollArea(parent), rows_(std::move(rows))
{
    // The page's background shows through, as behind every list of the settings window.
    setProperty("velmClear", true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);
    verticalScrollBar()->setSingleStep(20);
}

void LazyRowList::setSpacing(int spacing)
{
    spacing_ = std::max(spacing, 0);
    reset(count_);
}

void LazyRowList::reset(int count)
{
    count_ = std::max(count, 0);
    for (auto it = bound_.begin(); it != bound_.end();) {
        if (it->first < count_) {
            ++it;
            continue;
        }
        rows_.release(it->second);
        it->second->hide();
        spare_.push_back(it->second);
        it = bound_.erase(it);
    }
    if (!isVisible()) {
        // Its width is not known yet: the heights are taken once it is shown.
        measuredWidth_ = -1;
        tops_.assign(static_cast<size_t>(count_) + 1, 0);
        return;
    }
    measure();
    updateScrollRange();
    placeRows(true);
}

QWidget* LazyRowList::rowAt(int index) const
{
    const auto it = bound_.find(index);
    return it == bound_.end() ? nullptr : it->second;
}

void LazyRowList::scrollToRow(int index)
{
    if (index < 0 || index >= count_)
        return;
    QScrollBar* bar = verticalScrollBar();
    const int top = tops_[static_cast<size_t>(index)];
    const int bottom = tops_[static_cast<size_t>(index) + 1] - (index + 1 < count_ ? spacing_ : 0);
    const int shown = viewport()->height();
    if (top < bar->value() || bottom - top > shown)
        bar->setValue(top);
    else if (bottom > bar->value() + shown)
        bar->setValue(bottom - shown);
    placeRows();
}

void LazyRowList::measure()
{
    measuredWidth_ = viewport()->width();
    tops_.assign(static_cast<size_t>(count_) + 1, 0);
    int y = 0;
    for (int i = 0; i < count_; ++i) {
        tops_[static_cast<size_t>(i)] = y;
        // A height is at most a screenful many times over; the sum stays far inside int.
        y += std::clamp(rows_.height(i, measuredWidth_), 0, 100'000);
        if (i + 1 < count_)
            y += spacing_;
        y = std::min(y, 1'000'000'000);
    }
    tops_[static_cast<size_t>(count_)] = y;
}

void LazyRowList::updateScrollRange()
{
    QScrollBar* bar = verticalScrollBar();
    const int shown = viewport()->height();
    bar->setPageStep(std::max(shown, 1));
    bar->setRange(0, std::max(tops_.back() - shown, 0));
}

void LazyRowList::placeRows(bool bindAgain)
{
    if (count_ == 0)
        return;
    const int top = verticalScrollBar()->value();
    const int bottom = top + viewport()->height();
    // Entry i is in view when it ends below `top` and starts above `bottom`.
    const int first = static_cast<int>(std::upper_bound(tops_.begin() + 1, tops_.end(), top) - (tops_.begin() + 1));
    const int end = static_cast<int>(std::lower_bound(tops_.begin(), tops_.begin() + count_, bottom) - tops_.begin());

    for (auto it = bound_.begin(); it != bound_.end();) {
        if (it->first >= first && it->first < end) {
            ++it;
            continue;
        }
        // A row holding the focus hands it to the list, so the key presses stay here.
        if (it->second->isAncestorOf(QApplication::focusWidget()))
            setFocus(Qt::OtherFocusReason);
        rows_.release(it->second);
        it->second->hide();
        spare_.push_back(it->second);
        it = bound_.erase(it);
    }
    const int width = viewport()->width();
    for (int i = first; i < end; ++i) {
        QWidget*& row = bound_[i];
        bool fresh = bindAgain;
        if (!row) {
            fresh = true;
            if (!spare_.empty()) {
                row = spare_.back();
                spare_.pop_back();
            } else {
                row = rows_.make(viewport());
            }
        }
        if (fresh)
            rows_.bind(row, i);
        const int rowTop = tops_[static_cast<size_t>(i)];
        const int rowHeight = tops_[static_cast<size_t>(i) + 1] - rowTop - (i + 1 < count_ ? spacing_ : 0);
        row->setGeometry(0, rowTop - top, width, rowHeight);
        row->show();
    }
}

int LazyRowList::indexOfRowHolding(const QWidget* widget) const
{
    for (const auto& [index, row] : bound_) {
        if (widget && (row == widget || row->isAncestorOf(widget)))
            return index;
    }
    return -1;
}

void LazyRowList::scrollContentsBy(int, int)
{
    placeRows();
}

void LazyRowList::showEvent(QShowEvent* event)
{
    QAbstractScrollArea::showEvent(event);
    if (viewport()->width() != measuredWidth_) {
        measure();
        updateScrollRange();
        placeRows(true);
    }
}

bool LazyRowList::viewportEvent(QEvent* event)
{
    if (event->type() == QEvent::Resize && isVisible()) {
        // Row heights follow the width (long titles wrap); a new height only shows more rows.
        const bool newWidth = viewport()->width() != measuredWidth_;
        if (newWidth)
            measure();
        updateScrollRange();
        placeRows();
    }
    return QAbstractScrollArea::viewportEvent(event);
}

bool LazyRowList::focusNextPrevChild(bool next)
{
    QWidget* focus = QApplication::focusWidget();
    const int index = indexOfRowHolding(focus);
    if (index < 0)
        return QAbstractScrollArea::focusNextPrevChild(next);

    // Within the row, Tab goes on in the row's own order.
    const std::vector<QWidget*> stops = tabStops(bound_.at(index));
    const auto at = std::find(stops.begin(), stops.end(), focus);
    if (at != stops.end()) {
        if (next && at + 1 != stops.end()) {
            (*(at + 1))->setFocus(Qt::TabFocusReason);
            return true;
        }
        if (!next && at != stops.begin()) {
            (*(at - 1))->setFocus(Qt::TabFocusReason);
            return true;
        }
    }

    // On to the neighbouring entry, made and scrolled into view first.
    for (int target = next ? index + 1 : index - 1; target >= 0 && target < count_; target += next ? 1 : -1) {
        scrollToRow(target);
        QWidget* row = rowAt(target);
        const std::vector<QWidget*> targetStops = row ? tabStops(row) : std::vector<QWidget*>();
        if (!targetStops.empty()) {
            (next ? targetStops.front() : targetStops.back())->setFocus(Qt::TabFocusReason);
            return true;
        }
    }

    // Past the first or the last entry: out of the list, to whatever comes before or after it.
    QWidget* w = focus;
    for (;;) {
        w = next ? w->nextInFocusChain() : w->previousInFocusChain();
        if (w == focus)
            return false;
        if (!viewport()->isAncestorOf(w) && w != viewport() && takesTab(w, window())) {
            w->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return true;
        }
    }
}

}  // namespace pellwick
