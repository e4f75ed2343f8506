// A vertically scrolling list whose rows are widgets made only for the entries in view: a row
// that scrolls out is handed on to the entry scrolling in. A list of any length costs one
// screenful of widgets, plus one height an entry.
#pragma once

#include <QAbstractScrollArea>

#include <functional>
#include <map>
#include <vector>

class QVBoxLayout;

namespace pellwick {

// Puts `next` in `body` in place of `current` (a page's list or its empty state) and makes it
// current. The old one goes once the handlers on the stack have returned: it may hold the
// button whose press brought us here.
void replaceListArea(QVBoxLayout* body, QWidget*& current, QWidget* next);

class LazyRowList : public QAbstractScrollArea {
    Q_OBJECT
public:
    struct Rows {
        // A new row widget, shown nothing yet.
        std::function<QWidget*(QWidget* parent)> make;
        // Shows entry `index` in `row` (a row made by `make`, perhaps showing another entry).
        std::function<void(QWidget* row, int index)> bind;
        // The row left the view: it should no longer answer to the names of its entry.
        std::function<void(QWidget* row)> release;
        // The height of entry `index`'s row at `width`.
        std::function<int(int index, int width)> height;
    };

    explicit LazyRowList(Rows rows, QWidget* parent = nullptr);

    void setSpacing(int spacing);
    // The entries changed (their number, order, contents or heights): every height is taken
    // again and the rows in view show their entries again. A row whose index is still in view
    // stays the same widget, so a control being pressed stays where it is.
    void reset(int count);
    int count() const { return count_; }

    // The row showing entry `index`, or null while it is out of view.
    QWidget* rowAt(int index) const;
    // Scrolls the least distance that shows entry `index` whole (or its top, if taller).
    void scrollToRow(int index);
    // The rows in view, by entry.
    const std::map<int, QWidget*>& rowsInView() const { return bound_; }

protected:
    void showEvent(QShowEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    // Tab and Backtab walk the entries in order, also into rows not yet in view.
    bool focusNextPrevChild(bool next) override;
    bool viewportEvent(QEvent* event) override;

private:
    void measure();
    void updateScrollRange();
    void placeRows(bool bindAgain = false);
    int indexOfRowHolding(const QWidget* widget) const;

    Rows rows_;
    int count_ = 0;
    int spacing_ = 0;
    int measuredWidth_ = -1;
    std::vector<int> tops_;  // tops_[i]: the top of entry i; tops_[count_]: the content's height
    std::map<int, QWidget*> bound_;
    std::vector<QWidget*> spare_;
};

}  // namespace pellwick
