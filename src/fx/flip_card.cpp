/*
 * Builds a two-sided card and turns it over by squeezing its width to nothing and opening it again
 * with the other side showing. The constructor stacks both sides on an inner layer, and the flip
 * animates that layer alone, so the card's own position and scale stay free for whatever moves it.
 */
#include "fx/flip_card.h"

#include <algorithm>

#include <QParallelAnimationGroup>
#include <QSequentialAnimationGroup>

#include "game/ui/motion.h"
#include "game/widgets/card_view.h"

namespace kadi {

namespace {

CardView* quiet(CardView* card) {
	card->set_disabled(true);
	card->set_pointer_mode(KitItem::PointerMode::IGNORE);
	return card;
}

}  // namespace

FlipCard::FlipCard(const QString& code, QSizeF card_size, bool start_face_up, QGraphicsItem* parent)
    : KitItem(parent), _code(code) {
	set_pointer_mode(PointerMode::IGNORE);
	set_minimum_size(card_size);
	set_size(card_size);
	_layer = new KitItem(this);
	_layer->set_pointer_mode(PointerMode::IGNORE);
	_layer->set_size(card_size);
	// Scaling about the centre makes the card narrow towards its middle instead of sliding to one
	// edge.
	_layer->set_pivot_to_centre();
	_back = quiet(CardView::face_down(card_size, _layer));
	_back->set_caption(QString());
	if (!code.isEmpty()) {
		_face = quiet(new CardView(code, card_size, true, Qt::transparent, _layer));
	}
	_show(start_face_up && _face != nullptr);
}

void FlipCard::_show(bool face_up) {
	// Without a face the request is overridden, so the back stays visible and the card is never
	// blank.
	_face_up = face_up && _face != nullptr;
	_back->setVisible(!_face_up);
	if (_face != nullptr) {
		_face->setVisible(_face_up);
	}
}

QAbstractAnimation* FlipCard::flip(double seconds) {
	if (_face == nullptr) {
		return nullptr;
	}
	motion::stop(_turn);
	// A turn of 0.4 seconds gives halves of 0.2; zero gives 0.01 each, 0.02 in all.
	const double half = std::max(seconds * 0.5, MIN_HALF);
	auto* group = new QSequentialAnimationGroup(_layer);
	auto* first = new QParallelAnimationGroup(group);
	first->addAnimation(motion::tween_fixed(_layer, "scale_xy", QPointF(0, 1), half, QEasingCurve::InSine));
	// Negative y is upwards, so the card rises 4 units by the midpoint and settles back in the
	// second half.
	first->addAnimation(motion::tween_fixed(_layer, "y", -LIFT, half, QEasingCurve::OutSine));
	auto* second = new QParallelAnimationGroup(group);
	second->addAnimation(motion::tween_fixed(_layer, "scale_xy", QPointF(1, 1), half, QEasingCurve::OutSine));
	second->addAnimation(motion::tween_fixed(_layer, "y", 0.0, half, QEasingCurve::InSine));
	group->addAnimation(first);
	group->addAnimation(second);
	// The side swaps at the midpoint, when the layer is edge-on.
	connect(first, &QAbstractAnimation::finished, this, [this] { _show(!_face_up); });
	motion::run(_turn, group);
	return group;
}

}  // namespace kadi
