#pragma once
// Names the lobby uses: its shown texts, its switches, its colours and sizes, and the object names
// tests and tools find its controls by.
#include <string_view>

#include <QColor>

namespace kadi::lobby_keys {

inline constexpr std::string_view LOG_TAG = "lobby";

// Shown texts.
inline constexpr std::string_view TITLE = "lobby.title";
inline constexpr std::string_view BACK = "lobby.back";
inline constexpr std::string_view YOUR_NAME = "lobby.your_name";
inline constexpr std::string_view PUBLIC = "lobby.public";
inline constexpr std::string_view PUBLIC_HINT = "lobby.public_hint";
inline constexpr std::string_view HOST = "lobby.host";
inline constexpr std::string_view JOIN = "lobby.join";
inline constexpr std::string_view JOIN_HINT = "lobby.join_hint";
inline constexpr std::string_view ENTER_CODE = "lobby.enter_code";
inline constexpr std::string_view CONNECT = "lobby.connect";
inline constexpr std::string_view SHARE_HINT = "lobby.share_hint";
inline constexpr std::string_view ROOM_CODE = "lobby.room_code";
inline constexpr std::string_view IN_PUBLIC_ROOM = "lobby.in_public_room";
inline constexpr std::string_view CONNECTING = "lobby.connecting";
inline constexpr std::string_view FILL_WITH_BOTS = "lobby.fill_with_bots";
inline constexpr std::string_view START = "lobby.start";
inline constexpr std::string_view START_NOW = "lobby.start_now";
inline constexpr std::string_view IM_READY = "lobby.im_ready";
inline constexpr std::string_view WAITING = "lobby.waiting";
inline constexpr std::string_view SEAT_EMPTY = "lobby.seat_empty";
inline constexpr std::string_view SEAT_BOT = "lobby.seat_bot";
inline constexpr std::string_view SEAT_HOST = "lobby.seat_host";
inline constexpr std::string_view DISCONNECTED = "lobby.disconnected";
inline constexpr std::string_view READY = "lobby.ready";
inline constexpr std::string_view NOT_READY = "lobby.not_ready";
inline constexpr std::string_view REMOVE_BOT = "lobby.remove_bot";
inline constexpr std::string_view ADD_BOT = "lobby.add_bot";
inline constexpr std::string_view CANNOT_REACH_SERVER = "lobby.cannot_reach_server";
inline constexpr std::string_view NOBODY_HERE = "lobby.nobody_here";
inline constexpr std::string_view CANNOT_JOIN = "lobby.cannot_join";
inline constexpr std::string_view HOST_LEFT = "lobby.host_left";
inline constexpr std::string_view RECONNECTING = "lobby.reconnecting";
inline constexpr std::string_view SEAT_LEFT = "lobby.seat_left";
inline constexpr std::string_view NET_PREFIX = "net.";
inline constexpr std::string_view CODE_PLACEHOLDER = "- - - - -";

// Switches.
inline constexpr std::string_view HOST_SWITCH = "--host";
inline constexpr std::string_view JOIN_SWITCH = "--join";
inline constexpr std::string_view ONLINE_SWITCH = "--online";
inline constexpr std::string_view NAME_SWITCH = "--name";
inline constexpr std::string_view READY_SWITCH = "--ready";
inline constexpr std::string_view DEAL_SWITCH = "--deal-when-ready";
inline constexpr std::string_view SHOT_SWITCH = "--shot";
inline constexpr std::string_view SHOT_FRAMES_SWITCH = "--shot-frames";
inline constexpr std::string_view SWITCH_PREFIX = "--";
inline constexpr int SHOT_FRAMES_DEFAULT = 90;
inline constexpr std::string_view SHOT_SAVED = "screenshot: %s";
inline constexpr std::string_view SHOT_FAILED = "could not save the screenshot to %s";

// What the backend's configuration calls the announcement period, and the least period taken from
// it: a server's 0 or a tiny value would otherwise send a request every frame.
inline constexpr std::string_view ANNOUNCE_SECONDS = "announce_seconds";
inline constexpr double MIN_ANNOUNCE_SECONDS = 1.0;
// The start payload's keys and a seat row's.
inline constexpr std::string_view SEED = "seed";
inline constexpr std::string_view SEAT = "seat";
inline constexpr std::string_view SEATS = "seats";
inline constexpr std::string_view NAME = "name";
inline constexpr std::string_view KIND = "kind";

// Colours with a meaning.
inline const QColor GOLD{0xf5, 0xc5, 0x18};
inline const QColor INK{0x1b, 0x1b, 0x2b};
inline const QColor QUIET{0x6f, 0x72, 0x90};
inline const QColor PALE{0xe8, 0xe8, 0xf2};
inline const QColor PANEL_BG{0x1b, 0x1e, 0x30};
inline const QColor PANEL_BORDER{0x77, 0x7e, 0x9e};
inline const QColor ROW_BG{0x25, 0x2b, 0x47};
inline const QColor SLOT{0x2a, 0x2f, 0x4a};
inline const QColor WARN{0xd9, 0x53, 0x4f};
inline const QColor PRESENT{0x2e, 0x8b, 0x57};
inline const QColor BACKGROUND = QColor::fromRgbF(0.09f, 0.1f, 0.16f);

// Sizes, in design units.
inline constexpr double HIT = 56;
inline constexpr double WIDE = 360;
inline constexpr double BUTTON_HEIGHT = 64;
inline constexpr double MARGIN = 20;
inline constexpr double SEPARATION = 16;
inline constexpr double ROW_SEPARATION = 10;
inline constexpr double SMALL_BUTTON_WIDTH = 96;
inline constexpr double SMALL_BUTTON_HEIGHT = 38;
inline constexpr double DOT = 12;
// The code field holds a room code with two separators, and also the longest network address
// with a port ("255.255.255.255:65535"), since what it holds is joined as an address when it has
// a dot or a colon.
inline constexpr int CODE_FIELD_CHARS = 21;

// Object names of the controls.
inline constexpr std::string_view NAME_FIELD = "lobby_name_field";
inline constexpr std::string_view CODE_FIELD = "lobby_code_field";
inline constexpr std::string_view SEAT_ROW = "lobby_seat_row";
inline constexpr std::string_view CODE_PLATE = "lobby_code_plate";
inline constexpr std::string_view STATUS_NOTE = "lobby_status";

}  // namespace kadi::lobby_keys
