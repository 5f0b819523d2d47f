#pragma once
// The table views' tests: positions staged with the engine's fixture, seen from seat 0, with the
// views in a scene at the design size on the manual clock and the stepped animation driver.
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <QImage>
#include <QPainter>

#include "engine/game_state.h"
#include "engine/legal_moves.h"
#include "engine/table_fixture.h"
#include "game/widgets/card_view.h"
#include "locale/strings.h"
#include "platform/json.h"
#include "game/ui_fixture.h"

namespace kadi_test {

using Hands = std::vector<std::vector<std::string>>;

// Codes of a two-deck shoe in a fixed order, for hands of any length.
inline std::vector<std::string> many_cards(int count) {
	static const char* ranks[] = {"2", "3", "4", "5", "6", "7", "8", "9", "T", "J", "Q", "K", "A"};
	static const char* suits[] = {"S", "H", "D", "C"};
	std::vector<std::string> out;
	for (int i = 0; static_cast<int>(out.size()) < count; ++i) {
		if (i < 52) {
			out.push_back(std::string(ranks[i % 13]) + suits[i / 13]);
		} else {
			out.push_back("JOK" + std::to_string(i - 51));
		}
	}
	return out;
}

class ViewsTest : public UiTest {
protected:
	void SetUp() override {
		UiTest::SetUp();
		kadi::Strings::set_locale("en");
		kadi::Strings::set_terms("");
		// Every test writes the sizes it needs; none inherits another's.
		kadi::CardView::SIZE_HAND = QSizeF(104, 150);
		kadi::CardView::SIZE_PILE = QSizeF(104, 148);
		kadi::CardView::SIZE_OPPONENT = QSizeF(52, 74);
	}

	// Seat 0's view and moves of a staged position.
	struct Seen {
		kadi::Json view;
		kadi::Json moves;
	};
	static Seen seen(const kadi::GameState& state, int seat = 0) {
		return Seen{state.view_for(seat), kadi::LegalMoves::enumerate(state, seat)};
	}

	// Saves a picture when KADI_VIEWS_SHOTS names a folder (for looking at layouts by eye).
	static void maybe_save(const QImage& image, const std::string& name) {
		const char* folder = std::getenv("KADI_VIEWS_SHOTS");
		if (folder == nullptr || *folder == '\0') {
			return;
		}
		std::filesystem::create_directories(folder);
		image.save(QString::fromStdString((std::filesystem::path(folder) / (name + ".png")).string()));
	}

	// The scene drawn over the table's dark ground.
	QImage picture(QSize size = QSize(720, 1100)) {
		QImage image(size, QImage::Format_ARGB32);
		image.fill(QColor(0x17, 0x1a, 0x29));
		QPainter painter(&image);
		painter.setRenderHint(QPainter::Antialiasing, true);
		scene->render(&painter, QRectF(QPointF(0, 0), size), QRectF(QPointF(0, 0), size));
		return image;
	}
};

}  // namespace kadi_test
