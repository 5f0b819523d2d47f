#pragma once
// What a sheet shows, read from the scene: the texts and cards under an item, and where to tap.
#include <string>
#include <vector>

#include <QGraphicsItem>

#include "game/ui/kit_widgets.h"
#include "game/widgets/card_view.h"
#include "locale/strings.h"

namespace kadi_test {

// Whether the item and every parent up to the top are shown.
inline bool shown(const QGraphicsItem* item) {
	for (; item != nullptr; item = item->parentItem()) {
		if (!item->isVisible()) {
			return false;
		}
	}
	return true;
}

// The shown texts under root, in tree order, apart from the faces of cards.
inline std::vector<std::string> texts_under(const QGraphicsItem* root) {
	std::vector<std::string> out;
	for (QGraphicsItem* child : root->childItems()) {
		if (!child->isVisible() || qgraphicsitem_cast<kadi::CardView*>(child) != nullptr) {
			continue;
		}
		if (auto* label = qgraphicsitem_cast<kadi::Label*>(child)) {
			out.push_back(label->text().toStdString());
		}
		for (std::string& text : texts_under(child)) {
			out.push_back(std::move(text));
		}
	}
	return out;
}

inline bool shows_text(const QGraphicsItem* root, const std::string& text) {
	for (const std::string& t : texts_under(root)) {
		if (t == text) {
			return true;
		}
	}
	return false;
}

// The shown cards under root, in tree order.
inline std::vector<kadi::CardView*> cards_under(const QGraphicsItem* root) {
	std::vector<kadi::CardView*> out;
	for (QGraphicsItem* child : root->childItems()) {
		if (!child->isVisible()) {
			continue;
		}
		if (auto* card = qgraphicsitem_cast<kadi::CardView*>(child)) {
			out.push_back(card);
			continue;
		}
		for (kadi::CardView* card : cards_under(child)) {
			out.push_back(card);
		}
	}
	return out;
}

inline std::vector<std::string> codes_under(const QGraphicsItem* root) {
	std::vector<std::string> out;
	for (const kadi::CardView* card : cards_under(root)) {
		out.push_back(card->code().toStdString());
	}
	return out;
}

// The first descendant with that object name, or none.
inline QGraphicsObject* named_under(const QGraphicsItem* root, std::string_view name) {
	for (QGraphicsItem* child : root->childItems()) {
		if (QGraphicsObject* object = child->toGraphicsObject(); object != nullptr && object->objectName() == QString::fromUtf8(name.data(), static_cast<int>(name.size()))) {
			return object;
		}
		if (QGraphicsObject* found = named_under(child, name)) {
			return found;
		}
	}
	return nullptr;
}

inline std::string text_of(std::string_view key, const kadi::TextArgs& args = {}) { return kadi::Strings::text(key, args); }

// The scene point at the centre of an item.
inline QPointF centre_of(const QGraphicsItem* item) { return item->mapToScene(item->boundingRect().center()); }

}  // namespace kadi_test
