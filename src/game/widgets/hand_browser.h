#pragma once
// Pages a hand wider than the screen: two arrow buttons and a count label between them, above the
// hand. An arrow pages by 0.72 of the view; dragging the label slides the hand with the finger; the
// wheel over the hand pages too. Hidden whenever the hand fits. The row itself ignores pointer
// input; its children take it.
#include <QPointer>

#include "game/ui/kit_widgets.h"

class QAbstractAnimation;

namespace kadi {

class ScrollArea;

class HandBrowser : public KitItem {
	Q_OBJECT
public:
	enum { Type = item_types::HAND_BROWSER };
	static constexpr double GAP = 10;
	static constexpr double PAGE_SHARE = 0.72;
	static constexpr double STEP_SECONDS = 0.2;
	static constexpr double ARROW_WIDTH = 44;
	static constexpr double ARROW_HEIGHT = 40;
	static constexpr double LABEL_WIDTH = 230;
	static inline const QColor ARROW_FILL{0x26, 0x3a, 0x37};
	static inline const QColor LABEL_COLOR{0xd5, 0xce, 0xac};

	explicit HandBrowser(ScrollArea* target, QGraphicsItem* parent = nullptr);
	int type() const override { return Type; }

	ScrollArea* scroll() const { return _scroll.data(); }
	// The hand's card count, set by the hand fan before each refresh.
	int count = 0;
	void refresh();
	// Pages by -1 (left) or +1 (right).
	void step(int direction);
	bool is_dragging() const { return _dragging; }

	PushButton* left_arrow() const { return _left; }
	PushButton* right_arrow() const { return _right; }
	Label* count_label() const { return _label; }

protected:
	bool sceneEventFilter(QGraphicsItem* watched, QEvent* event) override;
	QVariant itemChange(GraphicsItemChange change, const QVariant& value) override;
	void on_resized() override;

private:
	friend class BrowseLabel;
	void _lay_out();
	void _watch_scroll();
	void _label_pressed();
	void _label_released();
	bool _label_moved(qreal dx, bool left_held);

	QPointer<ScrollArea> _scroll;
	PushButton* _left = nullptr;
	PushButton* _right = nullptr;
	Label* _label = nullptr;
	bool _dragging = false;
	bool _watching = false;
	QPointer<QAbstractAnimation> _scroll_anim;
};

}  // namespace kadi
