// Water around the first companion while she holds the shower pose: an overhead shower (head
// on a hose, streams, drops, steam, spray, puddle, ripples) or a handheld one, each drawn in a
// layer behind her picture and one in front of it. Every frame is a function of the time alone.
#pragma once

#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QWidget>

#include <functional>
#include <vector>

class QPainter;
class QTimer;

namespace pellwick {

enum class ShowerLayer { behind, inFront };

namespace ShowerGeometry {

// One stream of water: a cubic curve from start to end.
struct Stream {
    int index = 0;
    bool outer = false;
    QPointF start, control1, control2, end;
    double width = 0;
    double alpha = 0;  // opacity of the water colour in the middle of its gradient
    bool hasDrop = false;
    QPointF dropCentre;
    double dropRadius = 0;  // overhead: ellipse of 2r × 3r; handheld: fixed 1.6 × 2.8
    double dropOpacity = 0;
};

inline QPointF defaultHead() { return QPointF(0.47, 0.085); }
double frac(double x);  // remainder of x divided by 1, in [0, 1)

// The overhead shower's head point, face rectangle and neck, for a canvas of `size`.
QPointF headPoint(QSizeF size, QPointF head);
QRectF faceRect(QSizeF size, QPointF head);
QRectF neckRect(QSizeF size, QPointF head);
// The streams a layer draws: outer ones (with drops) behind, inner ones (without) in front.
std::vector<Stream> overheadStreams(QSizeF size, QPointF head, double t, ShowerLayer layer);
std::vector<Stream> handheldStreams(QSizeF size, double t, ShowerLayer layer);

void paintOverhead(QPainter& painter, QSizeF size, double t, QPointF head, ShowerLayer layer);
void paintHandheld(QPainter& painter, QSizeF size, double t, ShowerLayer layer);

// Box blur applied three times (close to a Gaussian of the given radius), in place.
void blur(QImage& image, int radius);

}  // namespace ShowerGeometry

// Seconds since 1 January 2001 (UTC), the time the water is drawn at.
double showerReferenceSeconds();

// The animated water of one layer; redraws at most 24 times a second while visible and takes
// no clicks. `time` replaces the clock (tests, still renders).
class ShowerWaterView : public QWidget {
    Q_OBJECT
public:
    enum class Kind { overhead, handheld };

    ShowerWaterView(Kind kind, ShowerLayer layer, QPointF head = ShowerGeometry::defaultHead(),
                    QWidget* parent = nullptr);

    void setHead(QPointF head);
    void setTimeSource(std::function<double()> time) { time_ = std::move(time); }
    ShowerLayer layer() const { return layer_; }
    Kind kind() const { return kind_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    Kind kind_;
    ShowerLayer layer_;
    QPointF head_;
    std::function<double()> time_;
    QTimer* timer_;
};

}  // namespace pellwick
