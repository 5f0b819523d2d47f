#pragma once
// Draws an item, and everything under it, from a picture of it kept until something in it
// changes, optionally with a colour laid over by multiplication, channel by channel: a factor
// above 1 brightens that channel (clamped at full), so a pulse can glow warm.
//
// The picture is taken in the item's own coordinates at the device's pixel ratio and kept by the
// scene's effect cache until the item or its children change; it is laid into window pixels once
// the item keeps a place for a second frame, so a frame in which the item neither changes nor
// moves costs one blit. An item that turns or scales about a point that holds still (a sway, a
// pulse) comes back to the same few poses: each is laid into window pixels once, at its turn and
// scale rounded to steps that move no corner by more than a fraction of a pixel, and blitted from
// then on. Any other move costs a single turned draw. A window that enlarges the item past the
// pixel ratio gets pictures taken in window pixels instead, taken again whenever the item moves.
#include <QGraphicsEffect>
#include <QGraphicsItem>
#include <QImage>
#include <QPixmap>
#include <QTransform>
#include <QVector3D>

#include <map>
#include <tuple>
#include <vector>

namespace kadi {

class TintEffect : public QGraphicsEffect {
	Q_OBJECT
	Q_PROPERTY(QVector3D tint READ tint WRITE set_tint)

public:
	static inline const QVector3D WHITE{1.0f, 1.0f, 1.0f};
	// A tint is drawn in steps of 1/STEPS per channel (a difference of at most one level in 128 at
	// full brightness): a change within a step draws nothing again.
	static constexpr float STEPS = 64.0f;

	explicit TintEffect(QObject* parent = nullptr);
	~TintEffect() override;
	QVector3D tint() const { return _tint; }
	void set_tint(const QVector3D& tint);

	// The tint effect of an item, made when it has none (an item with another effect keeps it and
	// gets none); the tint of an item, white without one.
	static TintEffect* of(QGraphicsItem* item);
	static QVector3D tint_of(const QGraphicsItem* item);

	// The columns [left, right) of a laid picture that hold anything (alpha above 0), for each run
	// of SPAN_LINES lines from its top (left == right: none). Empty for another format.
	struct Span {
		int left = 0;
		int right = 0;
		bool operator==(const Span&) const = default;
	};
	static constexpr int SPAN_LINES = 32;
	static std::vector<Span> spans_of(const QImage& picture);

protected:
	void draw(QPainter* painter) override;
	void sourceChanged(ChangeFlags flags) override;

private:
	// A pose laid into window pixels: the picture at a rounded turn and scale about the anchor.
	struct Pose {
		QImage image;
		std::vector<Span> spans;
		QPoint origin;
		quint64 used = 0;
	};
	// The picture, the turn's step and the scale's step.
	using PoseKey = std::tuple<qint64, qint64, qint64>;

	// The pose for this frame when the item only turns or scales about its anchor (kept or laid
	// now), else null.
	const Pose* _steady_pose(const QTransform& world, const QTransform& last, const QRectF& logical, const QPixmap& picture);
	// Whether anything the item draws may lie in what the painter's device repaints.
	bool _may_show(QPainter& painter, qreal scale) const;
	void _forget_poses();
	void _forget_stale_poses();

	QVector3D _tint = WHITE;
	// The item this effect was made for by of(), when it was.
	QGraphicsItem* _item = nullptr;
	// The tinted pictures, by the picture they were made from and the tint's steps.
	using TintKey = std::tuple<qint64, int, int, int>;
	std::map<TintKey, QPixmap> _tinted;
	// The picture laid into window pixels at the item's last place on the screen.
	QImage _placed;
	std::vector<Span> _placed_spans;
	QPoint _placed_origin;
	qint64 _placed_from = 0;
	QTransform _placed_at;
	// The picture and the place of the item's last frame.
	qint64 _drawn_from = 0;
	QTransform _drawn_at;
	// The picture taken at the window's scale when the window enlarges the item, and whether the
	// item changed since.
	QPixmap _scaled;
	QPoint _scaled_offset;
	qreal _scaled_step = 0.0;
	bool _scaled_valid = false;
	qint64 _scaled_from = 0;
	// The kept picture for which a whole repaint was last asked.
	qint64 _asked_for = 0;
	// The point of the item (its own coordinates) that held still in window pixels over the last
	// frames, where it stood, and the steps its poses are rounded to.
	bool _anchored = false;
	QPointF _anchor;
	QPointF _anchor_at;
	double _turn_step = 0.0;
	double _scale_step = 0.0;
	std::map<PoseKey, Pose> _poses;
	qint64 _pose_bytes = 0;
	quint64 _draws = 0;
	// Frames drawn in a row without a change of picture or place.
	quint64 _still_frames = 0;
};

}  // namespace kadi
