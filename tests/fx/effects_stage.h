#pragma once
// A stage over a plain scene for the director's card motion and cues: fixed points, arrival slots
// the test hands in, a demand ghost that can be withheld, and a record of every hand-off asked of
// it, with the clock time of each.
#include <QGraphicsScene>
#include <QPointer>

#include <memory>
#include <string>
#include <vector>

#include "fx/animation_director.h"
#include "fx/animation_stage.h"
#include "game/ui/kit_item.h"
#include "game/widgets/card_view.h"
#include "platform/clock.h"
#include "game/ui_fixture.h"
#include "fx/haptics.h"

namespace kadi_test {

class EffectsStage : public QObject, public kadi::AnimationStage {
public:
	static inline const QPointF DECK{300, 500};
	static inline const QPointF PILE{420, 500};
	static inline const QPointF DIAL{360, 620};
	// Seat 0 is local: its hand's top middle and its receiver.
	static inline const QPointF OWN_SEAT{360, 900};
	static inline const QPointF RECEIVER{360, 960};
	static QPointF seat_point(int seat) { return seat == 0 ? OWN_SEAT : QPointF(120 + 200 * seat, 120); }
	static QPointF fan_point(int seat) { return seat_point(seat) + QPointF(0, 30); }
	static QPointF receipt_corner(int seat) { return seat_point(seat) + QPointF(-40, 50); }

	// The table's root item; it says when it starts to go, before its children (the overlay and the
	// flights on it) are freed and the waits on them resume.
	class Root : public kadi::KitItem {
	public:
		explicit Root(std::shared_ptr<bool> going) : _going(std::move(going)) {}
		~Root() override { *_going = true; }

	private:
		std::shared_ptr<bool> _going;
	};

	explicit EffectsStage(QGraphicsScene& scene) {
		root = new Root(root_going);
		scene.addItem(root);
		root->set_size(QSizeF(720, 1100));
		overlay_item = new kadi::KitItem(root);
		overlay_item->set_size(QSizeF(720, 1100));
	}
	~EffectsStage() override {
		// The director goes first, as it would with the screen that owns it.
		delete director.data();
		delete root.data();
	}

	QObject* stage_object() override { return this; }
	// Not attached once the root has begun to go: the waits that resume while it frees its children
	// must not find a half-gone table still attached.
	bool is_attached() const override { return attached && !*root_going && root && root->scene() != nullptr; }
	QGraphicsObject* shake_item() override { return root; }
	QGraphicsObject* overlay() override { return *root_going ? nullptr : overlay_item.data(); }
	QSizeF overlay_size() const override { return !*root_going && overlay_item ? overlay_item->size() : QSizeF(); }
	double ui_scale() const override { return 1.0; }
	int local_seat() const override { return 0; }
	QPointF deck_center() const override { return DECK; }
	QPointF pile_center() const override { return PILE; }
	QPointF seat_center(int seat) const override { return seat_point(seat); }
	QPointF seat_fan_point(int seat) const override { return fan_point(seat); }
	QPointF draw_receiver_center(int) const override { return RECEIVER; }
	QPointF direction_point() const override { return DIAL; }
	QPointF penalty_receipt_position(int seat, QSizeF) const override { return receipt_corner(seat); }
	std::unique_ptr<kadi::CardView> make_ghost_back() override { return card(kadi::CardView::face_down()); }
	std::unique_ptr<kadi::CardView> make_deal_ghost(int seat) override {
		return card(kadi::CardView::face_down(seat == 0 ? kadi::CardView::SIZE_HAND : kadi::CardView::SIZE_OPPONENT));
	}
	using AnimationStage::make_ghost_face;
	std::unique_ptr<kadi::CardView> make_ghost_face(const QString& code, QSizeF size) override {
		return card(new kadi::CardView(code, size));
	}
	std::unique_ptr<kadi::CardView> make_demand_ghost(const kadi::Json&) override {
		if (!gives_demand_ghost) {
			return nullptr;
		}
		return card(kadi::CardView::suit_ghost("H", kadi::CardView::ink_for_suit("H")));
	}
	std::unique_ptr<QGraphicsObject> make_callout(const QString& text, const kadi::Json&) override {
		auto banner = std::make_unique<kadi::KitItem>();
		banner->set_size(QSizeF(300, 80));
		banner->setObjectName(text);
		return banner;
	}
	QString callout_text(std::string_view key, const kadi::Json&) const override {
		return QString::fromUtf8(key.data(), static_cast<int>(key.size()));
	}
	QString penalty_target_name(int seat) const override { return seat == 0 ? "You" : QString("Seat %1").arg(seat); }
	kadi::StagePose take_play_pose(int seat, const QString& code) override {
		log.push_back("pose " + code.toStdString());
		return {seat == 0 ? OWN_SEAT + QPointF(40.0 * poses_taken++, 0) : fan_point(seat), seat == 0 ? 0.1 : 0.0};
	}
	void hand_released(int seat, const std::vector<QString>& codes) override {
		log.push_back("released " + std::to_string(seat) + " " + std::to_string(codes.size()));
	}
	void seat_count_step(int seat, int delta) override { steps.push_back({kadi::monotonic_ms(), seat, delta}); }
	std::vector<kadi::StageSlot> open_arrivals(int seat, int count) override {
		log.push_back("arrivals " + std::to_string(seat) + " " + std::to_string(count));
		if (seat != 0) {
			return {};
		}
		std::vector<kadi::StageSlot> out;
		while (!arrivals.empty() && static_cast<int>(out.size()) < count) {
			out.push_back(arrivals.front());
			arrivals.erase(arrivals.begin());
		}
		return out;
	}
	void land_arrival(const QString& code) override { landed.push_back({kadi::monotonic_ms(), code}); }
	void pile_landed(const std::vector<QString>& cards, int still_to_come) override {
		piles.push_back({kadi::monotonic_ms(), cards, still_to_come});
	}

	static std::unique_ptr<kadi::CardView> card(kadi::CardView* view) {
		view->set_disabled(true);
		view->set_pointer_mode(kadi::KitItem::PointerMode::IGNORE);
		view->set_minimum_size(view->card_size());
		return std::unique_ptr<kadi::CardView>(view);
	}

	// Children of the overlay of one item type.
	template <class T>
	std::vector<T*> on_overlay() const {
		std::vector<T*> out;
		if (overlay_item) {
			for (QGraphicsItem* child : overlay_item->childItems()) {
				if (auto* item = qgraphicsitem_cast<T*>(child)) {
					out.push_back(item);
				}
			}
		}
		return out;
	}
	int overlay_count() const { return overlay_item ? static_cast<int>(overlay_item->childItems().size()) : 0; }

	struct Step {
		std::int64_t at_ms;
		int seat;
		int delta;
	};
	struct Landed {
		std::int64_t at_ms;
		QString code;
	};
	struct Pile {
		std::int64_t at_ms;
		std::vector<QString> cards;
		int still_to_come;
	};

	std::shared_ptr<bool> root_going = std::make_shared<bool>(false);
	QPointer<kadi::KitItem> root;
	QPointer<kadi::KitItem> overlay_item;
	QPointer<kadi::AnimationDirector> director;
	bool attached = true;
	bool gives_demand_ghost = true;
	int poses_taken = 0;
	std::vector<kadi::StageSlot> arrivals;
	std::vector<std::string> log;
	std::vector<Step> steps;
	std::vector<Landed> landed;
	std::vector<Pile> piles;
};

// A director on an EffectsStage, vibrations recorded, driven by the manual clock.
class EffectsTest : public UiTest {
protected:
	class Felt final : public kadi::HapticSink {
	public:
		void vibrate(int duration_ms, double) override { pulses.push_back({kadi::monotonic_ms(), duration_ms}); }
		std::vector<std::pair<std::int64_t, int>> pulses;
	};

	void SetUp() override {
		UiTest::SetUp();
		kadi::SettingsStore::data()["haptics"] = true;
		kadi::Haptics::reset();
		kadi::Haptics::set_sink(&felt);
		fresh_stage();
	}
	// A new stage and director, on a new scene first when asked (a row of a table of cases).
	void fresh_stage(bool new_scene = false) {
		if (new_scene) {
			scene = std::make_unique<QGraphicsScene>(0, 0, 720, 1100);
		}
		stage = std::make_unique<EffectsStage>(*scene);
		director = new kadi::AnimationDirector(stage.get());
		stage->director = director;
	}
	void TearDown() override {
		stage.reset();
		kadi::Haptics::set_sink(nullptr);
		kadi::Haptics::reset();
		UiTest::TearDown();
	}

public:
	static kadi::Json event(std::string_view type, kadi::Json payload = kadi::Json::object()) {
		payload[std::string(kadi::Events::KEY_TYPE)] = std::string(type);
		return payload;
	}
protected:
	// Runs a waitable step of the director; the flag turns true when it returns.
	template <class Make>
	std::shared_ptr<bool> start(Make make) {
		auto done = std::make_shared<bool>(false);
		[](Make m, std::shared_ptr<bool> flag) -> QCoro::Task<> {
			co_await m();
			*flag = true;
		}(std::move(make), done);
		return done;
	}
	std::shared_ptr<bool> play(kadi::Json events) {
		QPointer<kadi::AnimationDirector> d = director;
		return start([d, events]() -> QCoro::Task<> {
			if (d) {
				co_await d->play(events);
			}
		});
	}
	// Steps a frame at a time until done (or the limit); the time it took.
	std::int64_t run_out(const std::shared_ptr<bool>& done, std::int64_t limit_ms = 20000) {
		const std::int64_t begun = kadi::monotonic_ms();
		while (!*done && kadi::monotonic_ms() - begun < limit_ms) {
			step(16);
		}
		return kadi::monotonic_ms() - begun;
	}

	Felt felt;
	std::unique_ptr<EffectsStage> stage;
	QPointer<kadi::AnimationDirector> director;
};

}  // namespace kadi_test
