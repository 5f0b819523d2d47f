/*
 * Shows the lobby as one of three pages (choosing, typing a code, the room) and looks after a
 * room's link until the table takes it. Handlers change the page, the status or the lobby copy and
 * then call _rebuild, which replaces the whole column of controls. A repeating timer runs _frame,
 * which polls the link, announces a hosted room and carries out starts that were put off.
 * _hand_over passes the link to the table through Launch; from then on _handed_over keeps this
 * screen from polling or closing it.
 */
#include "game/lobby/lobby_screen.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

#include <QCoreApplication>
#include <QGraphicsScene>
#include <QImage>
#include <QKeyEvent>
#include <QPainter>
#include <QRandomGenerator>

#include "game/lobby/lobby_field.h"
#include "game/lobby/lobby_keys.h"
#include "game/table/program_end.h"
#include "game/ui/kit_widgets.h"
#include "game/ui/scene_curtain.h"
#include "locale/string_keys.h"
#include "locale/strings.h"
#include "meta/meta_keys.h"
#include "meta/settings.h"
#include "net/endpoints.h"
#include "net/net_link.h"
#include "net/net_protocol.h"
#include "net/room_code.h"
#include "net/server_match.h"
#include "online/account.h"
#include "online/backend.h"
#include "platform/log.h"
#include "platform/program_switches.h"
#include "platform/rng.h"

namespace kadi {

namespace lk = lobby_keys;

namespace {

constexpr int TITLE_FONT = 44;
constexpr int BUTTON_FONT = 22;
constexpr int SMALL_FONT = 14;
constexpr int HINT_FONT = 14;
constexpr int CAPTION_FONT = 15;
constexpr int STATUS_FONT = 15;
constexpr int NAME_FONT = 18;
constexpr int CODE_FIELD_FONT = 24;
constexpr int CODE_FONT = 40;
constexpr int TAG_FONT = 14;
constexpr double BUTTON_BORDER = 3;
constexpr double BUTTON_RADIUS = 14;
constexpr double ROW_RADIUS = 12;
constexpr double ROW_BORDER = 2;
constexpr double ROW_INSET = 14;
constexpr double PLATE_BORDER = 3;
constexpr double PLATE_RADIUS = 14;
constexpr double PLATE_HEIGHT = 110;
constexpr double CAPTION_GAP = 6;

QString shown(std::string_view key, const TextArgs& args = {}) {
	return QString::fromStdString(Strings::text(key, args));
}

// A link that goes away on the next turn of the loop: notification handlers may let go of the last
// reference, and a link must not be deleted inside its own notification.
std::shared_ptr<NetLink> make_link() {
	return std::shared_ptr<NetLink>(new NetLink(), [](NetLink* link) { link->deleteLater(); });
}

// The next argument, or none when the switch is the last one.
const std::string* value_after(const Arguments& args, std::size_t at) {
	return at + 1 < args.size() ? &args[at + 1] : nullptr;
}

}  // namespace

LobbyScreen::LobbyScreen(QGraphicsItem* parent) : QGraphicsObject(parent) {
	setFlag(QGraphicsItem::ItemIsFocusable, true);
	_background = new ColorRect(lk::BACKGROUND, this);
	_background->set_size(QSizeF(DESIGN_WIDTH, DESIGN_HEIGHT));
	_background->set_pointer_mode(KitItem::PointerMode::STOP);
}

// The pending frame is cancelled before the link is closed. _close_link merely lets go of a link
// that the table has, so destroying the screen after a start does not end the match.
LobbyScreen::~LobbyScreen() {
	if (_frame_timer != NO_TIMER) {
		cancel_timer(_frame_timer);
		_frame_timer = NO_TIMER;
	}
	_close_link();
}

QRectF LobbyScreen::boundingRect() const { return QRectF(0, 0, DESIGN_WIDTH, DESIGN_HEIGHT); }

// Nothing is painted here: the background and the column are child items that paint themselves.
void LobbyScreen::paint(QPainter*, const QStyleOptionGraphicsItem*, QWidget*) {}

QString LobbyScreen::status_text() const { return _status_key.empty() ? QString() : shown(_status_key, _status_args); }

QVariant LobbyScreen::itemChange(GraphicsItemChange change, const QVariant& value) {
	if (change == ItemSceneHasChanged && scene() != nullptr && !_set_up_done) {
		// Entered once, on the next turn of the loop: the router has placed the screen by then.
		QPointer<LobbyScreen> self(this);
		QMetaObject::invokeMethod(
			this,
			[self] {
				// Tested again because time has passed since the call was queued: the screen may
				// have been freed or taken out of its scene, or an earlier queued call may have
				// set it up already.
				if (!self.isNull() && !self->_set_up_done && self->scene() != nullptr) {
					self->_set_up();
				}
			},
			Qt::QueuedConnection);
	}
	return QGraphicsObject::itemChange(change, value);
}

// Keys that a focused field ignored climb to here, and _rebuild gives the screen the focus when no
// item has it. Key_Back is the back button of a phone.
void LobbyScreen::keyPressEvent(QKeyEvent* event) {
	if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Back) {
		event->accept();
		_go_back();
		return;
	}
	QGraphicsObject::keyPressEvent(event);
}

// This text only describes the switches; _apply_switches reads them, so a change there needs its
// line here. The 90 frames are written out as well and have to follow SHOT_FRAMES_DEFAULT.
std::string LobbyScreen::help_text() {
	static constexpr SwitchSpec SWITCHES[] = {
		{lk::HOST_SWITCH, SwitchValue::NONE, "", "host a new coded room on the game server at once"},
		{lk::JOIN_SWITCH, SwitchValue::TEXT, "ADDRESS[:PORT]", "join that host on the local network at once"},
		{lk::ONLINE_SWITCH, SwitchValue::OPTIONAL_TEXT, "[CODE]", "join the public room, or the room of that code"},
		{lk::NAME_SWITCH, SwitchValue::TEXT, "NAME", "the player's name for this run (not saved)"},
		{lk::READY_SWITCH, SwitchValue::NONE, "", "as a guest, say ready whenever the own seat is not"},
		{lk::DEAL_SWITCH, SwitchValue::NONE, "",
		 "as host, start once two people are seated and the room can start"},
		{lk::SHOT_SWITCH, SwitchValue::TEXT, "PATH", "save a screenshot of the lobby there and quit"},
		{lk::SHOT_FRAMES_SWITCH, SwitchValue::WHOLE, "N", "frames to wait before the screenshot (default 90)"},
	};
	static constexpr std::string_view NOTES[] = {
		"These act when the lobby is the first screen (--screen game/lobby); --host wins over --join, "
		"and --join over --online.",
	};
	return kadi::help_text("Lobby:", SWITCHES, NOTES);
}

// ---- Entering ------------------------------------------------------------------------------------

void LobbyScreen::_set_up() {
	_set_up_done = true;
	// The order counts: the locale and the terms come out of the loaded settings, and _build
	// translates its labels as it makes them, so all of this has to be in place before the first
	// page.
	SettingsStore::load_from_disk();
	Strings::set_locale(SettingsStore::locale());
	Strings::set_terms(SettingsStore::terms());
	const Arguments args = user_arguments();
	Endpoints::load_config(args);
	_build();
	setFocus(Qt::OtherFocusReason);
	_last_frame_ms = monotonic_ms();
	_schedule_frame();
	// Comes last because a switch may open a room at once, which replaces the page just built and
	// uses the endpoints loaded above.
	_apply_switches(args);
}

// Reads the words from left to right and skips each value it takes, so a value is not read again
// as a switch. Unknown words are passed over, and so is a switch that needs a value but is the
// last word. The rooms are opened after the loop, so "--host --name Ann" hosts as Ann although the
// name comes second.
void LobbyScreen::_apply_switches(const Arguments& args) {
	bool host = false;
	const std::string* join = nullptr;
	bool online = false;
	std::string online_code;
	for (std::size_t i = 0; i < args.size(); ++i) {
		const std::string& word = args[i];
		const std::string* next = value_after(args, i);
		if (word == lk::HOST_SWITCH) {
			host = true;
		} else if (word == lk::JOIN_SWITCH && next != nullptr) {
			join = next;
			++i;
		} else if (word == lk::ONLINE_SWITCH) {
			online = true;
			// The code is optional, so a next word starting with "--" is left to be read as a
			// switch: "--online --ready" joins the public room and sets the ready switch, while
			// "--online ABCDE" takes ABCDE as the code.
			if (next != nullptr && next->rfind(lk::SWITCH_PREFIX, 0) != 0) {
				online_code = *next;
				++i;
			}
		} else if (word == lk::NAME_SWITCH && next != nullptr) {
			// Changed in memory without a call to SettingsStore::save, so the switch itself writes
			// nothing to disk.
			SettingsStore::data()[std::string(settings_keys::PLAYER_NAME)] = *next;
			++i;
		} else if (word == lk::READY_SWITCH) {
			_ready_switch = true;
		} else if (word == lk::DEAL_SWITCH) {
			_deal_switch = true;
		} else if (word == lk::SHOT_SWITCH && next != nullptr) {
			_shot_path = *next;
			++i;
		} else if (word == lk::SHOT_FRAMES_SWITCH && next != nullptr) {
			_shot_frames = static_cast<int>(Endpoints::port_number(*next));
			++i;
		}
	}
	// A path alone is enough to ask for a screenshot: a frame count still below 0 becomes the
	// default.
	if (!_shot_path.empty() && _shot_frames < 0) {
		_shot_frames = lk::SHOT_FRAMES_DEFAULT;
	}
	// Set before a room is opened, because _join_address can fail before it returns and
	// _fail_unattended stays silent without this flag.
	_unattended = host || join != nullptr || online;
	if (host) {
		_host_room();
	} else if (join != nullptr) {
		_join_address(*join);
	} else if (online) {
		_join_public(online_code);
	} else {
		_rebuild();  // the name from "--name"
	}
}

// With no name stored, the player goes by the translated PLAYER_YOU text. The name field shows
// that text too, but it does not reach the settings until the player edits it.
std::string LobbyScreen::_player_name() const {
	const std::string name = json_string(member(SettingsStore::data(), settings_keys::PLAYER_NAME));
	return name.empty() ? Strings::text(string_keys::PLAYER_YOU) : name;
}

// ---- Building ------------------------------------------------------------------------------------

void LobbyScreen::_rebuild() {
	// The old page leaves the scene at once (nothing of it takes input any more) and is freed on the
	// next turn of the loop, since a press on one of its buttons may still be on its way out.
	if (_column != nullptr) {
		KitItem* old = _column;
		_column = nullptr;
		old->setParentItem(nullptr);
		if (old->scene() != nullptr) {
			old->scene()->removeItem(old);
		}
		old->deleteLater();
	}
	// Both fields went with the old column. Cleared here, the pointers stay null on a page that
	// has no such field, which the connect action tests. A half-typed code is lost in a rebuild,
	// while the name is filled in again from the settings.
	_code_field = nullptr;
	_name_field = nullptr;
	_build();
	// The keys the fields leave (the cancel key) come to the screen.
	if (scene() != nullptr && scene()->focusItem() == nullptr) {
		setFocus(Qt::OtherFocusReason);
	}
}

// Builds the page from the current state, top to bottom. _lay_out stacks the children in the order
// they were given to the column, so the order of the calls here is the order on the screen.
void LobbyScreen::_build() {
	_column = new KitItem(this);
	_column->set_pointer_mode(KitItem::PointerMode::IGNORE);
	auto* title = new Label(shown(lk::TITLE), TITLE_FONT, lk::GOLD);
	title->set_alignment(Qt::AlignCenter);
	title->set_size(QSizeF(DESIGN_WIDTH - 2 * lk::MARGIN, title->content_size().height()));
	_add(title);
	switch (_page) {
	case Page::CHOOSE:
		_build_choose();
		break;
	case Page::JOINING:
		_build_joining();
		break;
	case Page::ROOM:
		_build_room();
		break;
	}
	if (!_status_key.empty()) {
		auto* note = new Label(status_text(), STATUS_FONT, lk::WARN);
		note->setObjectName(QString::fromLatin1(lk::STATUS_NOTE.data()));
		note->set_word_wrap(true);
		note->set_alignment(Qt::AlignCenter);
		// The height is measured at the width the text is wrapped to, so a long status takes the
		// lines it needs and pushes the back button down instead of running under it.
		note->set_size(QSizeF(lk::WIDE, note->content_size(lk::WIDE).height()));
		_add(note);
	}
	PushButton* back = _button(shown(lk::BACK), false, [this] { _go_back(); });
	back->set_all_text_colors(lk::PALE);
	_lay_out();
}

void LobbyScreen::_add(KitItem* item) { item->setParentItem(_column); }

// Stacks the column's direct children, each centred across, and then centres the column in the
// screen. It has to run after the last control was added and sized, since it reads the sizes once.
void LobbyScreen::_lay_out() {
	const double width = DESIGN_WIDTH - 2 * lk::MARGIN;
	double height = 0;
	const QList<QGraphicsItem*> children = _column->childItems();
	for (QGraphicsItem* child : children) {
		// The cast is unchecked, so the column may have only KitItem children.
		auto* item = static_cast<KitItem*>(child);
		item->setPos((width - item->size().width()) / 2, height);
		height += item->size().height() + lk::SEPARATION;
	}
	// Each child added a gap below itself, so the last gap is taken back: heights of 64 and 56
	// give 64 + 16 + 56 + 16 = 152, less 16 is 136. The lower bound keeps an empty column at 0
	// instead of -16.
	height = std::max(0.0, height - lk::SEPARATION);
	_column->set_size(QSizeF(width, height));
	const double room = DESIGN_HEIGHT - 2 * lk::MARGIN;
	// A column taller than the room starts at the top margin, not above it.
	_column->setPos(lk::MARGIN, lk::MARGIN + std::max(0.0, (room - height) / 2));
}

// Makes a button that puts itself into the column, so callers do not pass it to _add. A width,
// height or font size that is not above 0 takes the standard one, and an empty action gives a
// disabled button.
PushButton* LobbyScreen::_button(const QString& text, bool primary, std::function<void()> action, double width,
                                 double height, int font_size) {
	auto* button = new PushButton(text);
	button->set_size(QSizeF(width > 0 ? width : lk::WIDE, height > 0 ? height : lk::BUTTON_HEIGHT));
	button->set_font_size(font_size > 0 ? font_size : BUTTON_FONT);
	const QColor fill = primary ? lk::GOLD : lk::SLOT;
	const QColor ink = primary ? lk::INK : lk::GOLD;
	StyleBox box;
	box.fill = fill;
	box.border_color = ink;
	box.set_border(BUTTON_BORDER).set_radius(BUTTON_RADIUS);
	button->set_all_looks(box);
	button->set_all_text_colors(ink);
	if (action) {
		// After the press has been handled: the action may build the page anew.
		connect(button, &PushButton::clicked, this, std::move(action), Qt::QueuedConnection);
	} else {
		button->set_disabled(true);
	}
	if (_column != nullptr && button->parentItem() == nullptr) {
		button->setParentItem(_column);
	}
	return button;
}

void LobbyScreen::_hint(const std::string& key, const TextArgs& args) {
	auto* hint = new Label(shown(key, args), HINT_FONT, lk::QUIET);
	hint->set_word_wrap(true);
	hint->set_alignment(Qt::AlignCenter);
	hint->set_size(QSizeF(lk::WIDE, hint->content_size(lk::WIDE).height()));
	_add(hint);
}

void LobbyScreen::_build_choose() {
	auto* caption = new Label(shown(lk::YOUR_NAME), CAPTION_FONT, lk::QUIET);
	caption->set_size(QSizeF(lk::WIDE, caption->content_size().height()));
	_add(caption);
	_name_field = new LobbyField(LobbyState::MAX_NAME_CHARS, NAME_FONT);
	_name_field->setObjectName(QString::fromLatin1(lk::NAME_FIELD.data()));
	_name_field->set_size(QSizeF(lk::WIDE, lk::HIT));
	_name_field->set_text(QString::fromStdString(_player_name()));
	// Each edit is stored and saved at once, so a rebuild fills the field with what was typed so
	// far. A field the player emptied comes back with the PLAYER_YOU text.
	connect(_name_field, &LobbyField::text_edited, this, [](const QString& text) {
		SettingsStore::data()[std::string(settings_keys::PLAYER_NAME)] = text.toStdString();
		SettingsStore::save();
	});
	_add(_name_field);
	_button(shown(lk::PUBLIC), true, [this] { _join_public({}); });
	_hint(std::string(lk::PUBLIC_HINT));
	_button(shown(lk::HOST), false, [this] { _host_room(); });
	_button(shown(lk::JOIN), false, [this] {
		_page = Page::JOINING;
		_set_status({});
		_rebuild();
	});
	_hint(std::string(lk::JOIN_HINT));
}

void LobbyScreen::_build_joining() {
	auto* caption = new Label(shown(lk::ENTER_CODE), CAPTION_FONT, lk::QUIET);
	caption->set_alignment(Qt::AlignCenter);
	caption->set_size(QSizeF(lk::WIDE, caption->content_size().height()));
	_add(caption);
	_code_field = new LobbyField(lk::CODE_FIELD_CHARS, CODE_FIELD_FONT);
	_code_field->setObjectName(QString::fromLatin1(lk::CODE_FIELD.data()));
	_code_field->set_size(QSizeF(lk::WIDE, lk::HIT));
	_code_field->set_centred(true);
	_code_field->set_placeholder(QString::fromLatin1(lk::CODE_PLACEHOLDER.data()));
	_add(_code_field);
	// Shared by the button and the Return key. Both arrive queued, and a rebuild in between may
	// have taken the field away, hence the test.
	const auto connect_typed = [this] {
		if (_code_field != nullptr) {
			_join_typed(_code_field->text().toStdString());
		}
	};
	// Queued because joining rebuilds the page, which removes the very field that is sending the
	// signal.
	connect(_code_field, &LobbyField::submitted, this, connect_typed, Qt::QueuedConnection);
	_button(shown(lk::CONNECT), true, connect_typed);
	_hint(std::string(lk::SHARE_HINT));
}

void LobbyScreen::_build_room() {
	const bool hosting = _link != nullptr && _link->is_host();
	if (hosting && _hosts_coded_room()) {
		auto* plate = new Panel();
		plate->setObjectName(QString::fromLatin1(lk::CODE_PLATE.data()));
		StyleBox box;
		box.fill = lk::PANEL_BG;
		box.border_color = lk::GOLD;
		box.set_border(PLATE_BORDER).set_radius(PLATE_RADIUS);
		plate->set_style(box);
		plate->set_size(QSizeF(lk::WIDE, PLATE_HEIGHT));
		auto* caption = new Label(shown(lk::ROOM_CODE), SMALL_FONT, lk::QUIET, plate);
		caption->set_alignment(Qt::AlignCenter);
		const double caption_height = caption->content_size().height();
		auto* code = new Label(QString::fromStdString(_link->room_code), CODE_FONT, lk::GOLD, plate);
		code->set_alignment(Qt::AlignCenter);
		const double code_height = code->content_size().height();
		// Caption, gap and code are centred in the plate as one block: heights of 18 and 50 with
		// the gap of 6 leave (110 - 74) / 2 = 18 above the caption.
		const double top = (PLATE_HEIGHT - caption_height - CAPTION_GAP - code_height) / 2;
		caption->set_size(QSizeF(lk::WIDE, caption_height));
		caption->setPos(0, top);
		code->set_size(QSizeF(lk::WIDE, code_height));
		code->setPos(0, top + caption_height + CAPTION_GAP);
		caption->set_pointer_mode(KitItem::PointerMode::IGNORE);
		code->set_pointer_mode(KitItem::PointerMode::IGNORE);
		_add(plate);
	} else if (_link != nullptr && _link->room_code == Endpoints::public_room()) {
		_hint(std::string(lk::IN_PUBLIC_ROOM));
	}
	// After _join_address the link exists but the lobby was reset, so a missing lobby counts as
	// connecting too. The page ends here with its hint, and _on_lobby_changed builds the seats
	// once a lobby arrives.
	if (_connecting || !_lobby) {
		_hint(std::string(lk::CONNECTING));
		return;
	}
	const LobbyState& lobby = *_lobby;
	for (int seat = 0; seat < lobby.size(); ++seat) {
		_seat_row(seat, lobby.seat(seat), hosting);
	}
	if (hosting && lobby.empty_seats() > 0) {
		_button(shown(lk::FILL_WITH_BOTS), false, [this] { _fill_with_bots(); });
	}
	const int occupied = lobby.occupied();
	const QString start_text = lobby.empty_seats() == 0 ? shown(lk::START)
	                                                    : shown(lk::START_NOW, {std::to_string(occupied)});
	const bool can_start = lobby.can_start();
	// Guests get this button as well: for them _ask_start sends the host a request instead of
	// starting the match.
	PushButton* start = _button(start_text, true, can_start ? std::function<void()>([this] { _ask_start(); }) : nullptr);
	if (!can_start) {
		StyleBox box = start->look(PushButton::Look::NORMAL);
		box.fill = lk::SLOT;
		box.border_color = lk::QUIET;
		start->set_all_looks(box);
		start->set_all_text_colors(lk::QUIET);
		// The reason is a text key, which _hint translates; an empty one adds no hint.
		const std::string why(lobby.why_not_start());
		if (!why.empty()) {
			_hint(why);
		}
	}
	// The link's seat is checked against the lobby's size before it serves as an index, and -1
	// stands for no link. The host's seat gets no ready button.
	const int own = _link != nullptr ? _link->seat : -1;
	if (own >= 0 && own < lobby.size() && own != LobbyState::HOST_SEAT) {
		const bool ready = lobby.seat(own).ready;
		// The state is captured as the page showed it, so a press sends the opposite of what the
		// player saw, even if the lobby changed before the queued press arrived.
		_button(shown(ready ? lk::WAITING : lk::IM_READY), !ready, [this, ready] {
			if (_link != nullptr) {
				_link->send_ready(!ready);
			}
		});
	}
}

// Fills the row from both ends: x moves right past the dot, while right moves left past the host's
// button and the tag. The name comes last because its width is what remains between the two.
void LobbyScreen::_seat_row(int seat_number, const LobbyState::Seat& seat, bool hosting) {
	const bool empty = seat.kind == LobbyState::Kind::EMPTY;
	const bool own = _link != nullptr && _link->seat == seat_number;
	auto* row = new Panel();
	row->setObjectName(QString::fromLatin1(lk::SEAT_ROW.data()));
	StyleBox box;
	box.fill = empty ? lk::PANEL_BG : lk::ROW_BG;
	box.border_color = own ? lk::GOLD : lk::PANEL_BORDER;
	box.set_border(ROW_BORDER).set_radius(ROW_RADIUS);
	row->set_style(box);
	row->set_size(QSizeF(lk::WIDE, lk::HIT));
	double x = ROW_INSET;
	const double mid = lk::HIT / 2;
	if (!empty) {
		auto* dot = new Panel(StyleBox{}, row);
		StyleBox round;
		round.fill = seat.connected ? lk::PRESENT : lk::WARN;
		round.set_radius(lk::DOT / 2);
		dot->set_style(round);
		dot->set_size(QSizeF(lk::DOT, lk::DOT));
		dot->setPos(x, mid - lk::DOT / 2);
		dot->set_pointer_mode(KitItem::PointerMode::IGNORE);
		x += lk::DOT + lk::ROW_SEPARATION;
	}
	// The tag and the host's seat button sit at the right end; the name fills what is left.
	double right = lk::WIDE - ROW_INSET;
	const bool person = seat.kind == LobbyState::Kind::HUMAN;
	// A seat held by a person gets no button, so the host cannot put a bot in a person's place
	// from here.
	if (hosting && !person) {
		const bool bot = seat.kind == LobbyState::Kind::BOT;
		PushButton* toggle = _button(shown(bot ? lk::REMOVE_BOT : lk::ADD_BOT), false,
		                             [this, seat_number] { _toggle_bot(seat_number); }, lk::SMALL_BUTTON_WIDTH,
		                             lk::SMALL_BUTTON_HEIGHT, SMALL_FONT);
		// _button placed it in the column. It has to move into the row before _lay_out runs, or it
		// would take a line of its own on the page.
		toggle->setParentItem(row);
		toggle->setPos(right - lk::SMALL_BUTTON_WIDTH, mid - lk::SMALL_BUTTON_HEIGHT / 2);
		right -= lk::SMALL_BUTTON_WIDTH + lk::ROW_SEPARATION;
	}
	// The tests go from the most pressing state down: a host who lost the connection is tagged as
	// disconnected, not as host, and readiness shows only for connected people other than the
	// host. An empty seat has no tag.
	std::string_view tag;
	QColor tag_color = lk::QUIET;
	if (seat.kind == LobbyState::Kind::BOT) {
		tag = lk::SEAT_BOT;
	} else if (person && !seat.connected) {
		tag = lk::DISCONNECTED;
		tag_color = lk::WARN;
	} else if (person && seat_number == LobbyState::HOST_SEAT) {
		tag = lk::SEAT_HOST;
		tag_color = lk::GOLD;
	} else if (person) {
		tag = seat.ready ? lk::READY : lk::NOT_READY;
		tag_color = seat.ready ? lk::GOLD : lk::QUIET;
	}
	if (!tag.empty()) {
		auto* label = new Label(shown(tag), TAG_FONT, tag_color, row);
		const QSizeF size = label->content_size();
		label->set_size(QSizeF(size.width(), lk::HIT));
		label->setPos(right - size.width(), 0);
		label->set_pointer_mode(KitItem::PointerMode::IGNORE);
		right -= size.width() + lk::ROW_SEPARATION;
	}
	auto* name = new Label(empty ? shown(lk::SEAT_EMPTY) : QString::fromStdString(seat.name), NAME_FONT,
	                       empty ? lk::QUIET : lk::PALE, row);
	name->set_elide(true);
	// For a host looking at a bot, x is 14 + 12 + 10 = 36 and right is 360 - 14 - 96 - 10 = 240; a
	// tag 30 wide moves right to 200, which leaves the name 164. The bound keeps a very wide tag
	// from giving a negative width.
	name->set_size(QSizeF(std::max(0.0, right - x), lk::HIT));
	name->setPos(x, 0);
	name->set_pointer_mode(KitItem::PointerMode::IGNORE);
	row->set_pointer_mode(KitItem::PointerMode::IGNORE);
	_add(row);
}

// ---- Hosting and joining -------------------------------------------------------------------------

std::shared_ptr<NetLink> LobbyScreen::_new_link() {
	// The old link is closed first, while its room code is still known, so its announcement can be
	// withdrawn with it.
	_close_link();
	std::shared_ptr<NetLink> link = make_link();
	link->set_match_opener(server_match_opener(Account::server_access()));
	_connect_link(link.get());
	_link = link;
	_lobby.reset();
	// At 0 the clock is due at once: the first _announce_clock call for an open coded room
	// announces it without waiting a period.
	_since_announce = 0.0;
	_announced_code.clear();
	return link;
}

// Also used by _hand_over to win back the notifications after a refused change of scene, so a
// signal connected here is restored there too.
void LobbyScreen::_connect_link(NetLink* raw) {
	connect(raw, &NetLink::lobby_changed, this, &LobbyScreen::_on_lobby_changed);
	connect(raw, &NetLink::match_started, this, &LobbyScreen::_on_match_started);
	connect(raw, &NetLink::refused, this, &LobbyScreen::_on_refused);
	connect(raw, &NetLink::closed, this, &LobbyScreen::_on_closed);
	connect(raw, &NetLink::reconnecting, this, &LobbyScreen::_on_reconnecting);
	connect(raw, &NetLink::reconnected, this, &LobbyScreen::_on_reconnected);
	connect(raw, &NetLink::seat_left, this, &LobbyScreen::_on_seat_left);
	connect(raw, &NetLink::start_requested, this, &LobbyScreen::_on_start_requested);
}

// Lets go of the link and the lobby without telling the backend; _close_link does that first. A
// link that belongs to the table is released but not closed.
void LobbyScreen::_drop_link() {
	if (_link != nullptr && !_handed_over && _link != Launch::link) {
		// Disconnected before closing, so nothing the link emits while it closes can come back to
		// the handlers here and replace the status or the page.
		_link->disconnect(this);
		_link->close();
	}
	_link.reset();
	_lobby.reset();
	_connecting = false;
	_announced_code.clear();
}

void LobbyScreen::_close_link() {
	// A link handed over is the table's, even once the table has taken it out of the hand-over.
	if (_link == nullptr || _handed_over || _link == Launch::link) {
		_link.reset();
		return;
	}
	// The table's announcement goes before the link, so nobody is sent to a room that is closing.
	if (!_announced_code.empty() || _hosts_coded_room()) {
		// The announced code comes first, since that is the one the backend was told. A coded room
		// that was not announced yet is closed under the link's own code.
		Account::backend().close_table(_announced_code.empty() ? _link->room_code : _announced_code);
	}
	_drop_link();
}

// Hosting is opening a room under a freshly made code, so it shares the whole path of joining by
// code.
void LobbyScreen::_host_room() { _join_public(RoomCode::generate()); }

// Shows the room page as connecting, then waits for the link to open; an empty code means the
// public room. The code is taken by value because the coroutine outlives the call, and a reference
// to the caller's string could dangle after the wait.
QCoro::Task<> LobbyScreen::_join_public(std::string code) {
	_set_status({});
	_page = Page::ROOM;
	std::shared_ptr<NetLink> link = _new_link();
	_connecting = true;
	_rebuild();
	QPointer<LobbyScreen> self(this);
	const NetResult result = co_await link->open_public(_player_name(), SettingsStore::players(), code);
	// During the wait the screen may have been freed, or the player may have gone back or opened
	// another room. The result then concerns nobody: the link, kept alive by the local pointer, is
	// closed and no member is touched. The test for a freed screen has to come first.
	if (self.isNull() || self->_link != link) {
		link->close();
		co_return;
	}
	_connecting = false;
	if (!result.ok()) {
		log_line(lk::LOG_TAG, "could not open the room: " + result.detail);
		_drop_link();
		// The status was emptied before the wait, so one found here was set by a notification
		// meanwhile, and it is kept in place of the general text.
		if (_status_key.empty()) {
			_set_status(std::string(lk::CANNOT_REACH_SERVER));
		}
		_page = Page::CHOOSE;
		_rebuild();
		_fail_unattended();
		co_return;
	}
	if (link->lobby) {
		_lobby = *link->lobby;
	}
	// One occupied seat is the player alone. That is worth saying in the public room; in a coded
	// room it is normal, as the code has yet to be shared.
	if (code.empty() && _lobby && _lobby->occupied() == 1) {
		_set_status(std::string(lk::NOBODY_HERE));
	}
	_rebuild();
}

// Text with a dot or a colon is taken as a network address, the rest as a room code.
void LobbyScreen::_join_typed(const std::string& typed) {
	if (typed.find_first_of(".:") != std::string::npos) {
		_join_address(typed);
		return;
	}
	const std::string code = RoomCode::normalize(typed);
	// An empty result must stop here: _join_public takes an empty code as the public room, so a
	// mistyped code would land the player there.
	if (code.empty()) {
		_set_status(std::string(lk::CANNOT_JOIN));
		_rebuild();
		return;
	}
	_join_public(code);
}

void LobbyScreen::_join_address(const std::string& text) {
	std::string host = text;
	int port = 0;
	const std::size_t colon = text.rfind(':');
	// Split at the last colon: "myhost:7000" gives the host "myhost" and the text "7000" for the
	// port. Without a colon the text stays whole and the port stays 0.
	if (colon != std::string::npos && text.find(':', 1) != std::string::npos) {
		host = text.substr(0, colon);
		port = Endpoints::port_number(text.substr(colon + 1));
	}
	std::shared_ptr<NetLink> link = _new_link();
	const NetResult result = link->join(_player_name(), host, nullptr, port);
	if (!result.ok()) {
		log_line(lk::LOG_TAG, "could not join " + host + ": " + result.detail);
		// The page is left as it was, so a player who typed the address stays where it was typed,
		// with the status below.
		_drop_link();
		_set_status(std::string(lk::CANNOT_JOIN));
		_rebuild();
		_fail_unattended();
		return;
	}
	_set_status({});
	_page = Page::ROOM;
	_rebuild();
}

// ---- Seats, readiness and the start --------------------------------------------------------------

void LobbyScreen::_toggle_bot(int seat_number) {
	// The press arrives queued, so the link and its role are tested again. The change is made in
	// the link's own lobby, not in this screen's copy, because the link's is the one the host
	// publishes.
	if (_link == nullptr || !_link->is_host() || !_link->lobby) {
		return;
	}
	const LobbyState::Kind kind = _link->lobby->seat(seat_number).kind;
	if (kind == LobbyState::Kind::BOT) {
		_link->lobby->leave(seat_number);
		_link->_publish_lobby();
	} else if (kind == LobbyState::Kind::EMPTY) {
		const std::vector<std::string> names = _bot_names();
		// The remainder keeps the index inside the list: with four names, seat 5 takes index 1.
		// _bot_names shuffles anew at each call, so the same seat can get another name next time.
		_link->set_bot(seat_number, names[static_cast<std::size_t>(seat_number) % names.size()]);
	}
}

void LobbyScreen::_fill_with_bots() {
	if (_link != nullptr && _link->is_host()) {
		_link->fill_with_bots(_bot_names());
	}
}

std::vector<std::string> LobbyScreen::_bot_names() const {
	std::vector<std::string> names;
	const Json rows = Account::backend().roster();
	if (rows.is_array()) {
		for (const Json& row : rows) {
			std::string name = json_string(member(row, lk::NAME));
			if (!name.empty()) {
				names.push_back(std::move(name));
			}
		}
	}
	// The fallback also keeps the list from being empty, which both the loop start below and the
	// remainder in _toggle_bot rely on.
	if (names.empty()) {
		for (const std::string_view key : {"player.1", "player.2", "player.3", "player.4"}) {
			names.push_back(Strings::text(key));
		}
	}
	// The shift clears the top bit, so the seed does not turn negative as a signed number.
	Rng rng(static_cast<std::int64_t>(QRandomGenerator::global()->generate64() >> 1));
	// A Fisher-Yates shuffle from the end: each place is swapped with a drawn one. With a single
	// name the loop does not run.
	for (std::size_t i = names.size() - 1; i > 0; --i) {
		const auto j = static_cast<std::size_t>(rng.range(0, static_cast<std::int64_t>(i)));
		std::swap(names[i], names[j]);
	}
	return names;
}

void LobbyScreen::_ask_start() {
	if (_link == nullptr) {
		return;
	}
	if (_link->is_host()) {
		_start_match();
	} else {
		_link->request_start();
	}
}

// Tests everything again, because a start may have been asked for earlier in the frame and the
// lobby can have changed since. A waiting hand-over means start_match has already run for this
// match, and it must not run a second time.
void LobbyScreen::_start_match() {
	if (_handed_over || _retry_handover || _link == nullptr || !_link->is_host() || !_link->lobby ||
	    !_link->lobby->can_start()) {
		return;
	}
	const std::int64_t seed = QRandomGenerator::global()->generate();
	// The rules are asked for the number of seats taken, not for the size of the lobby, since a
	// match can start with empty seats.
	const HouseRules rules = SettingsStore::rules(_link->lobby->occupied());
	const Json payload = _link->start_match(seed, rules);
	_hand_over(Launch::Mode::HOST, payload, seed);
}

// Puts the mode, seed, seat, roster and link into Launch and then asks for the table's scene.
// Launch has to be complete before that request, because this screen may be on its way out when it
// returns. If the request is refused, the steps are undone and the same payload is kept for _frame
// to try again.
void LobbyScreen::_hand_over(Launch::Mode mode, const Json& payload, std::int64_t seed) {
	if (_handed_over || _link == nullptr) {
		return;
	}
	_retry_handover.reset();
	Json roster = Json::array();
	const Json& seats = member(payload, lk::SEATS);
	if (seats.is_array()) {
		for (const Json& row : seats) {
			Json entry = Json::object();
			entry[std::string(lk::NAME)] = json_string(member(row, lk::NAME));
			entry[std::string(lk::KIND)] = json_string(member(row, lk::KIND));
			roster.push_back(std::move(entry));
		}
	}
	// The table listens to the link from now on, and this screen no longer runs its frames.
	_handed_over = true;
	if (_frame_timer != NO_TIMER) {
		cancel_timer(_frame_timer);
		_frame_timer = NO_TIMER;
	}
	_link->disconnect(this);
	Launch::mode = mode;
	Launch::game_seed = seed;
	Launch::seat = json_int32(member(payload, lk::SEAT), 0);
	Launch::roster = std::move(roster);
	// Copied, not moved: the screen keeps its own reference in case the change of scene is
	// refused.
	Launch::link = _link;
	// Once taken, the router may already have put this screen on its way out: nothing may follow.
	if (SceneCurtain::change(this, std::string(SceneCurtain::TABLE))) {
		return;
	}
	// Not taken (a curtain is up): nothing stays handed over, the lobby keeps its link, and the
	// next frame tries again.
	log_line(lk::LOG_TAG, "the table could not be shown yet; trying again");
	// Launch and the flag both have to be cleared: while either still marks the link as the
	// table's, _close_link would let go of it without closing it.
	Launch::reset();
	_handed_over = false;
	_connect_link(_link.get());
	_retry_handover = Handover{mode, payload, seed};
	_last_frame_ms = monotonic_ms();
	_schedule_frame();
}

// ---- Link notifications --------------------------------------------------------------------------

void LobbyScreen::_on_lobby_changed(const LobbyState& lobby) {
	_lobby = lobby;
	// A lobby change makes the note about an empty room out of date. Other statuses stay until
	// something replaces them.
	if (_status_key == lk::NOBODY_HERE) {
		_set_status({});
	}
	_rebuild();
	if (_link == nullptr) {
		return;
	}
	const int own = _link->seat;
	// Sent only while the own seat still shows as not ready, so the lobby update that shows it
	// ready ends the exchange.
	if (_ready_switch && !_link->is_host() && own >= 0 && own < lobby.size() && own != LobbyState::HOST_SEAT &&
	    !lobby.seat(own).ready) {
		_link->send_ready(true);
	}
	if (_deal_switch && _link->is_host() && static_cast<int>(lobby.humans().size()) >= 2 && lobby.can_start()) {
		// Used up at the first chance, so later lobby changes do not ask again. The start itself
		// waits for the end of the frame, because it hands the link over and this handler can be
		// running inside the link's own poll.
		_deal_switch = false;
		_deal_pending = true;
	}
}

void LobbyScreen::_on_match_started(const Json& payload) {
	// Here the seed comes with the payload instead of being drawn; a missing one is read as 0.
	_hand_over(Launch::Mode::CLIENT, payload, json_int(member(payload, lk::SEED), 0));
}

void LobbyScreen::_on_refused(const std::string& reason) {
	// A reason that is already a lobby text key is used as it is; others get the network prefix,
	// so "full" would become the key "net.full".
	_set_status(reason.rfind(string_keys::LOBBY_PREFIX, 0) == 0 ? reason : std::string(lk::NET_PREFIX) + reason);
	_drop_link();
	_page = Page::CHOOSE;
	_rebuild();
	_fail_unattended();
}

void LobbyScreen::_on_closed(const std::string&) {
	_set_status(std::string(lk::HOST_LEFT));
	_drop_link();
	_page = Page::CHOOSE;
	_rebuild();
	_fail_unattended();
}

// The link and the lobby are kept while it tries, so the room page stays up with the count of
// attempts below it.
void LobbyScreen::_on_reconnecting(int attempt, int of) {
	_set_status(std::string(lk::RECONNECTING), {attempt, of});
	_rebuild();
}

void LobbyScreen::_on_reconnected() {
	_set_status({});
	_rebuild();
}

void LobbyScreen::_on_seat_left(int seat) {
	if (!_lobby || _link == nullptr || seat == _link->seat || seat < 0 || seat >= _lobby->size()) {
		return;
	}
	// The name comes from this screen's last copy of the lobby. If that copy already shows the
	// seat without a name, nothing is said.
	const std::string name = _lobby->seat(seat).name;
	if (!name.empty()) {
		_set_status(std::string(lk::SEAT_LEFT), {name});
		_rebuild();
	}
}

void LobbyScreen::_on_start_requested() {
	if (_link != nullptr && _link->is_host() && _link->lobby && _link->lobby->can_start()) {
		// Only noted here; _frame starts the match after the poll, and _start_match then tests the
		// conditions again.
		_deal_pending = true;
	}
}

// ---- Every frame ---------------------------------------------------------------------------------

void LobbyScreen::_schedule_frame() {
	QPointer<LobbyScreen> self(this);
	_frame_timer = call_later(FRAME_MS, [self] {
		if (self.isNull()) {
			return;
		}
		// This timer has fired, so its number is forgotten before anything can try to cancel it.
		self->_frame_timer = NO_TIMER;
		const std::int64_t now = monotonic_ms();
		// The time that really passed, so a late frame counts in full: 48 milliseconds become
		// 0.048 seconds.
		const double seconds = static_cast<double>(now - self->_last_frame_ms) / 1000.0;
		self->_last_frame_ms = now;
		// Set before the frame runs, because the frame may hand over or free the screen.
		// _hand_over and the destructor then find the new timer and cancel it; set afterwards, it
		// would touch a freed screen or keep a handed-over one running.
		self->_schedule_frame();
		self->_frame(seconds);
	});
}

void LobbyScreen::_frame(double seconds) {
	QPointer<LobbyScreen> self(this);
	// While a hand-over waits, what the link has not read yet stays unread, for the table.
	if (_link != nullptr && !_retry_handover) {
		// A notification during the poll may drop _link, so this reference keeps the link alive
		// until poll returns.
		std::shared_ptr<NetLink> keep = _link;
		keep->poll(seconds);
		// The guard on the screen is tested first, since _handed_over is a member and may be read
		// only while the screen exists.
		if (self.isNull() || _handed_over) {
			return;
		}
	}
	_announce_clock(seconds);
	if (_shot_frames >= 0 && !_shot_path.empty()) {
		// The count goes below 0 on the frame that takes the picture: a count of 0 shoots on the
		// first frame, and 90 lets ninety frames pass and shoots on the next.
		if (--_shot_frames < 0) {
			_take_shot();
			return;
		}
	}
	// Last: the start hands the screen over, and the router may free it.
	if (_retry_handover && !SceneCurtain::is_busy()) {
		// Copied out first, because _hand_over clears _retry_handover and would otherwise lose the
		// payload it is reading. Another refusal fills it again for a later frame.
		const Handover again = *_retry_handover;
		_retry_handover.reset();
		_hand_over(again.mode, again.payload, again.seed);
		return;
	}
	if (_deal_pending) {
		// Cleared before the start, since the screen may be on its way out afterwards. A start
		// that is no longer possible is thus forgotten, not repeated each frame.
		_deal_pending = false;
		_start_match();
	}
}

// True only for the host of an open room with a code of its own. While connecting it is false, so
// neither the code plate nor an announcement appears before the room is open.
bool LobbyScreen::_hosts_coded_room() const {
	return _link != nullptr && !_connecting && _link->is_host() && !_link->room_code.empty() &&
	       _link->room_code != Endpoints::public_room();
}

// Counts down by the frame time and announces the room when the clock runs out. While the room
// does not qualify or the backend is offline, the clock stands still.
void LobbyScreen::_announce_clock(double seconds) {
	Backend& backend = Account::backend();
	if (!_hosts_coded_room() || !backend.online()) {
		return;
	}
	_since_announce -= seconds;
	if (_since_announce > 0.0) {
		return;
	}
	const Json every = backend.setting(lk::ANNOUNCE_SECONDS, NetProtocol::ANNOUNCE_SECONDS);
	const double period = every.is_number() ? every.get<double>() : NetProtocol::ANNOUNCE_SECONDS;
	// A number that is not finite must not reach the clock: with NaN the test above would let each
	// frame announce, and with infinity none would follow. A finite 0.2 is raised to 1 second,
	// while 30 stays 30.
	_since_announce = std::isfinite(period) ? std::max(period, lk::MIN_ANNOUNCE_SECONDS) : NetProtocol::ANNOUNCE_SECONDS;
	const LobbyState* lobby = _link->lobby ? &*_link->lobby : nullptr;
	// Remembered so that _close_link withdraws exactly the code the backend was given.
	_announced_code = _link->room_code;
	backend.announce_table(_announced_code, _player_name(), lobby != nullptr ? lobby->occupied() : 1,
	                       lobby != nullptr ? lobby->size() : SettingsStore::players(), false);
}

// Draws the part of the scene this screen covers into an image of the design size, whatever size
// the window has, and ends the program with 0 when the file was written or 1 when not.
void LobbyScreen::_take_shot() {
	QImage image(static_cast<int>(DESIGN_WIDTH), static_cast<int>(DESIGN_HEIGHT), QImage::Format_ARGB32);
	image.fill(Qt::black);
	if (scene() != nullptr) {
		QPainter painter(&image);
		scene()->render(&painter, QRectF(image.rect()), sceneBoundingRect());
	}
	const bool saved = image.save(QString::fromStdString(_shot_path), "PNG");
	if (saved) {
		std::printf("%s\n", format_text(lk::SHOT_SAVED, {_shot_path}).c_str());
		// Flushed because the program ends next, and output sent to a pipe would otherwise still
		// sit in the buffer.
		std::fflush(stdout);
	} else {
		log_line(lk::LOG_TAG, format_text(lk::SHOT_FAILED, {_shot_path}));
	}
	end_program(saved ? 0 : 1);
}

// ---- Leaving -------------------------------------------------------------------------------------

void LobbyScreen::_go_back() {
	if (_handed_over) {
		return;
	}
	// The code page goes one step back, to the choices. From the other two pages the lobby is left
	// altogether, and the link is closed on the way.
	if (_page == Page::JOINING) {
		_page = Page::CHOOSE;
		_set_status({});
		_rebuild();
		return;
	}
	_close_link();
	_leave_to(SceneCurtain::HOME);
}

void LobbyScreen::_leave_to(std::string_view path) {
	if (_frame_timer != NO_TIMER) {
		cancel_timer(_frame_timer);
		_frame_timer = NO_TIMER;
	}
	SceneCurtain::change(this, std::string(path));
}

void LobbyScreen::resume_now() {
	if (_link != nullptr && !_handed_over) {
		_link->resume_now();
	}
}

// Only stores the key and its values; the text appears with the next _rebuild, so callers set the
// status first. An empty key takes the note away.
void LobbyScreen::_set_status(std::string key, TextArgs args) {
	_status_key = std::move(key);
	_status_args = std::move(args);
}

// Reports a failed run that a switch had started, at most once. It reads the text from the status,
// so the status has to be set before this is called.
void LobbyScreen::_fail_unattended() {
	if (!_unattended || _failed_reported) {
		return;
	}
	_failed_reported = true;
	const QString why = status_text();
	log_line(lk::LOG_TAG, why.toStdString());
	emit auto_run_failed(why);
}

}  // namespace kadi
