#pragma once
// String keys the program asks the string tables for, and the families they belong to. A screen or
// tool that builds a key from a family prefix and a word (an event type, a suit letter, a reason
// word from the wire) takes the prefix from here.
#include <string_view>

namespace kadi::string_keys {

// Display name of a language table or terms overlay, held inside the file itself.
inline constexpr std::string_view META_NAME = "_meta.name";

// Families.
inline constexpr std::string_view ACCOUNT_PREFIX = "account.";
inline constexpr std::string_view CARD_PREFIX = "card.";
inline constexpr std::string_view CLUB_PREFIX = "club.";
inline constexpr std::string_view EVENT_PREFIX = "event.";
inline constexpr std::string_view FRIENDS_PREFIX = "friends.";
inline constexpr std::string_view FX_PREFIX = "fx.";
inline constexpr std::string_view HOME_PREFIX = "home.";
inline constexpr std::string_view LOBBY_PREFIX = "lobby.";
inline constexpr std::string_view NET_PREFIX = "net.";
inline constexpr std::string_view PLAYER_PREFIX = "player.";
inline constexpr std::string_view SUIT_PREFIX = "suit.";
inline constexpr std::string_view UI_PREFIX = "ui.";
// Appended to a key for the wording of the same line about the local player.
inline constexpr std::string_view SELF_SUFFIX = ".self";

// Players: the local person and the four bot personas.
inline constexpr std::string_view PLAYER_YOU = "player.you";
inline constexpr std::string_view PLAYER_1 = "player.1";
inline constexpr std::string_view PLAYER_2 = "player.2";
inline constexpr std::string_view PLAYER_3 = "player.3";
inline constexpr std::string_view PLAYER_4 = "player.4";

// Cards and the animation layer's words.
inline constexpr std::string_view CARD_BACK = "card.back";
inline constexpr std::string_view CARD_JOKER = "card.joker";
inline constexpr std::string_view FX_CARDS_LEFT = "fx.cards_left";
inline constexpr std::string_view FX_CARDS_PICKED = "fx.cards_picked";

// Screens.
inline constexpr std::string_view HOME_OFFLINE = "home.offline";
inline constexpr std::string_view LOBBY_NEED_ONE_MORE = "lobby.need_one_more";
inline constexpr std::string_view LOBBY_ROOM_FULL = "lobby.room_full";
inline constexpr std::string_view LOBBY_WAITING_READY = "lobby.waiting_ready";
inline constexpr std::string_view LOBBY_WAITING_RECONNECT = "lobby.waiting_reconnect";

// Account replies.
inline constexpr std::string_view ACCOUNT_OFFLINE = "account.offline";
inline constexpr std::string_view ACCOUNT_EMAIL_TAKEN = "account.email_taken";
inline constexpr std::string_view ACCOUNT_NAME_TAKEN = "account.name_taken";
inline constexpr std::string_view ACCOUNT_NAME_EMPTY = "account.name_empty";
inline constexpr std::string_view ACCOUNT_BAD_LOGIN = "account.bad_login";

// Connection failures.
inline constexpr std::string_view NET_NO_SDK = "net.no_sdk";
inline constexpr std::string_view NET_SIGN_IN_FAILED = "net.sign_in_failed";
inline constexpr std::string_view NET_NO_SOCKET = "net.no_socket";
inline constexpr std::string_view NET_NO_ROOM = "net.no_room";
inline constexpr std::string_view NET_NO_HALL = "net.no_hall";

}  // namespace kadi::string_keys
