// A league of boards: several BBSes deal the same decks every month and rank their players
// together. Each member board signs a packet of its players' month and sends one copy to
// every other member through the mail network; each board checks and applies the packets it
// receives and ranks all members' players in league standings.
//
// This room needs no door: it works over the data directory's file seam and a date text.
// Nothing here changes a board that has no league file (CWLEAGUE.CFG).
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "game/shuffle.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "records/currency.h"

namespace league {

using game::Currency;
using platform::Bytes;

// Sizes of the keys and digests (Ed25519 signatures and BLAKE2b digests through libsodium).
inline constexpr size_t kPublicKeySize = 32;
inline constexpr size_t kSecretKeySize = 64;
inline constexpr size_t kSignatureSize = 64;
inline constexpr size_t kDigestSize = 32;
inline constexpr size_t kDeckSecretSize = 32;

using PublicKey = std::array<uint8_t, kPublicKeySize>;
using SecretKey = std::array<uint8_t, kSecretKeySize>;
using Digest = std::array<uint8_t, kDigestSize>;
using DeckSecret = std::array<uint8_t, kDeckSecretSize>;

// Bounds of outside input: identifiers, names, players per packet, bytes per packet.
inline constexpr size_t kMaxIdLength = 16;
inline constexpr size_t kMaxNameLength = 30;
inline constexpr size_t kMaxBoardNameLength = 40;
inline constexpr size_t kMaxPlayers = 4000;
inline constexpr size_t kMaxPacketBytes = 2 * 1024 * 1024;
// Days after a month's end during which packets of that month are still taken.
inline constexpr int kGraceDays = 7;

// The league file and the other files of the league in the data directory.
inline constexpr const char* kLeagueFile = "CWLEAGUE.CFG";
inline constexpr const char* kKeyFile = "CWLEAGUE.KEY";       // made by LEAGUEKEY
inline constexpr const char* kSequenceFile = "CWLEAGUE.SEQ";  // this board's last sequence
inline constexpr const char* kLockFile = "CWLEAGUE.LCK";      // held while packets move
inline constexpr const char* kLogFile = "CWLEAGUE.LOG";       // applied and refused packets
inline constexpr const char* kChampionFile = "CWLEAGUE.CHP";  // last month's champion
inline constexpr const char* kDigestFile = "CWLEAGUE.DIG";    // digests of the decks dealt
inline constexpr const char* kSkippedFile = "CWLEAGUE.SKP";   // inbound entries logged once
inline constexpr const char* kStoreDir = "CWLEAGUE";          // the applied packets
inline constexpr const char* kRefusedDir = "CWLEAGUE.BAD";    // default for refused packets
inline constexpr const char* kPacketExtension = ".cwl";       // packets travel as *.cwl

// A league file or key file that cannot be used (error 255): others may read a secret, or
// a line or value is wrong. The message names the file and the line, never a secret.
class LeagueError : public platform::RunError {
 public:
  using platform::RunError::RunError;
};

// One member board of the league, as this board's league file lists it.
struct Member {
  std::string id;       // board id, letters, digits, "-" and "_", at most 16
  std::string name;     // shown on the league screens
  std::string address;  // mail address (zone:net/node[.point]) for flow files; may be empty
  PublicKey publicKey{};
};

// The league file: who the league is, who this board is, the members, the secrets and the
// directories the mail comes and goes through.
struct LeagueConfig {
  std::string leagueId;
  std::string leagueName;
  std::string boardId;
  std::string boardName;
  std::vector<Member> members;  // this board among them
  DeckSecret deckSecret{};
  SecretKey secretKey{};
  std::string inbound;        // where the mailer puts received packets
  std::string outbound;       // one folder per member receives that member's copies
  std::string binkdOutbound;  // binkd's outbound for the default zone; empty: no flow files
  int binkdZone = 0;          // the default zone of binkdOutbound
  std::string refused;        // refused packets are moved here
  std::string ansiBulletin;   // league bulletins; both empty: none written
  std::string plainBulletin;
  int newDecksFrom = 0;  // yyyymm of the first month dealt from the keyed stream
  int handsPerDay = 0;   // the hands a day every member's configuration deals, 1-5

  // The member with board id `id`, or null.
  const Member* FindMember(const std::string& id) const;
};

// Reads the league file from the data directory: nothing without one. Refuses (LeagueError)
// a league file or key file that group or others may read, an unknown key, a missing or
// malformed value, or a board that is not among its own members.
std::optional<LeagueConfig> LoadLeague(const platform::Files& files);
// Reads league file text; `keyFile` reads the secret-key file a line names (its checks are
// the caller's). For tests and for LoadLeague.
LeagueConfig ParseLeague(const std::string& text,
                         const std::function<std::string(const std::string& path)>& keyFile);

// A new signing key pair.
struct KeyPair {
  PublicKey publicKey{};
  SecretKey secretKey{};
};
KeyPair MakeKeyPair();
// A new random deck secret for a new league.
DeckSecret MakeDeckSecret();
// Lower-case hexadecimal of bytes, and back (nullopt unless exactly the right length).
std::string Hex(std::span<const uint8_t> bytes);
std::optional<Bytes> FromHex(const std::string& text, size_t size);
// Writes a new key pair: the secret key file (mode 0600, never over an existing file) and
// returns the public key as hexadecimal, for the other members' league files.
std::string WriteKeyFile(const platform::Files& files, const std::string& path);

// The old generator's 24-bit start state for a month's decks, for the months before
// `new_decks_from`: a keyed BLAKE2b digest of the league id and the month under the deck
// secret. 24 bits can be searched: newer months use DeckDraws' keyed stream.
uint32_t DeckState(const LeagueConfig& league, int year, int month);
// Where a month's decks draw from: from `new_decks_from` on, a ChaCha20 keystream under a
// key derived from the deck secret, the league id and the month, with unbiased draws by
// rejection; before it, the old generator at DeckState. The same on every member.
game::DrawSource DeckDraws(const LeagueConfig& league, int year, int month);
// The digest of a hands file's bytes: BLAKE2b keyed with a subkey of the deck secret, so a
// packet read on its way tells nothing about the decks.
Digest HandsDigest(const LeagueConfig& league, std::span<const uint8_t> bytes);
// The bytes of the hands file the league's decks give for a month of `days` days.
Bytes LeagueHandsFile(const LeagueConfig& league, int year, int month, int days);

// One player of a packet.
struct PacketPlayer {
  std::string name;  // cleaned: no control characters, trimmed, at most 30
  Currency monthScore;
  Currency bonus;  // the bonus of the player's own board
  int16_t handsWon = 0;
  int16_t daysPlayed = 0;
  std::array<Currency, 32> dayScore{};  // index = day of month; 0 unused
};

// A member board's month.
struct Packet {
  std::string leagueId;
  std::string boardId;
  int year = 0;
  int month = 0;
  uint64_t sequence = 0;
  int handsPerDay = 0;  // the league's hands a day, 1-5
  Digest handsDigest{};
  std::vector<PacketPlayer> players;
  // Filled by the checks, never sent: why each player left out of `players` was refused.
  std::vector<std::string> refusedPlayers;
};

// The layout version of the packets written; older layouts are refused.
inline constexpr uint8_t kPacketVersion = 2;

// Encodes and signs a packet (layout in packet.cpp and docs/league.md).
Bytes EncodePacket(const Packet& packet, const SecretKey& secretKey);
// Decodes a packet's bytes without checking the signature: nullopt and `why` for a damaged,
// truncated or oversized packet. The signer is not known before the board id is read.
std::optional<Packet> DecodePacket(std::span<const uint8_t> bytes, std::string& why);
// True when the packet's signature verifies with `key`.
bool SignatureValid(std::span<const uint8_t> bytes, const PublicKey& key);

// Days of a month of the Gregorian calendar (31 for a month out of range).
int DaysOfMonth(int year, int month);
// Why a player's scores cannot come from the game, naming the field; empty when they can.
// Every score a whole multiple of 100 points, a day at most 10 hands of 11,000 points, no
// score on a day past the month's `days` or after `lastDay` (the sender's possible today),
// the month score the sum of the days, at most 10 hands won a day played.
std::string ImplausibleScores(const PacketPlayer& player, int days, int lastDay);
// Moves the players whose scores cannot come from the game out of the packet, each with
// its reason (naming the player) in refusedPlayers.
void DropImplausible(Packet& packet, int days, int lastDay);

// What an importing board knows when it judges a packet.
struct ImportContext {
  int year = 0, month = 0, day = 0;  // today
  Digest currentDigest{};            // of this board's hands file
  Digest lastMonthDigest{};          // of last month's league decks
};

// Checks a packet against the league: league id, member, month (this one, or last month
// during its first 7 days), signature, hands a day, digest. Gives the decoded packet, or
// the reason it is refused; the players whose scores cannot come from the game are left
// out of an accepted packet (DropImplausible, today + 1 the last day that may have a
// score). The sequence is checked against the store by the import.
struct Verdict {
  std::optional<Packet> packet;
  std::string reason;  // empty when accepted
};
Verdict CheckPacket(std::span<const uint8_t> bytes, const LeagueConfig& league,
                    const ImportContext& context);

// The store of applied packets: CWLEAGUE/<yyyymm>-<board id>.cwl in the data directory.
std::string StoredPacketPath(const std::string& boardId, int year, int month);
// Beside each stored packet of another member, the last day that could hold a score when
// it was applied (".day", one number): its players are judged again by it when read.
std::string StoredDayPath(const std::string& boardId, int year, int month);
// The packets stored for a month, one per member that has sent one, in member order,
// without the players whose scores cannot come from the game.
std::vector<Packet> StoredPackets(const platform::Files& files, const LeagueConfig& league,
                                  int year, int month);

// What one import did.
struct ImportReport {
  int applied = 0;
  int refused = 0;
  int skipped = 0;  // entries that cannot be opened, read or removed: logged once, left
  std::vector<int> monthsChanged;  // year * 100 + month of each month whose standings changed
};

// Imports every packet (*.cwl or *.cwl.<digits>) in the inbound directory, each opened by
// its own name from the directory's descriptor, never through a link: an accepted packet
// newer than the one stored from its member replaces it; every packet leaves the inbound
// directory, a refused one moved to the refused directory; each is written to the league
// log with its reason. An entry that cannot be opened, read or removed (or a link) is
// logged once and left where it is. The caller holds the league lock. `now` is
// "mm-dd-yyyy hh:mm:ss" for the log.
ImportReport ImportInbound(const platform::Files& files, const LeagueConfig& league,
                           const ImportContext& context, const std::string& now);

// A player's line in the league standings.
struct StandingRow {
  std::string name;
  std::string boardId;
  std::string boardName;
  Currency monthScore;
  Currency bonus;  // 5000 for each day the player is the league's day champion
  Currency total;
  int handsWon = 0;
  int daysPlayed = 0;
};

// One day's league champion: best day score above 0 over every member's players; two or
// more with that score tie ("Player's Tied"), none gives "Nobody Yet".
struct DayChampion {
  std::string name;
  std::string boardName;
  Currency score;
  bool tied = false;
};

// The league's month: standings and day champions.
struct LeagueMonth {
  std::vector<StandingRow> standings;
  std::array<DayChampion, 32> champions{};  // index = day of month
};

// Ranks every stored player of a month: total (month score plus league bonus) highest first;
// equal totals by month score, then board id, then name (byte order), so every member shows
// the same order.
LeagueMonth RankLeague(const LeagueConfig& league, const std::vector<Packet>& packets);

// Last month's league champion, kept from the month's closing on.
struct LeagueChampion {
  int year = 0, month = 0;
  std::string name;  // empty: nobody
  std::string boardName;
  Currency total;
};
LeagueChampion ReadChampion(const platform::Files& files);
void WriteChampion(const platform::Files& files, const LeagueChampion& champion);

// Flow files (binkd, BinkleyTerm style): the .flo file of a member address under a binkd
// outbound for default zone `zone`; empty for an address that is not zone:net/node[.point].
std::string FlowFilePath(const std::string& outbound, int zone, const std::string& address);

// Cleans a name from outside: control characters (0-31, 127) removed, blanks trimmed, cut.
std::string CleanName(const std::string& name, size_t width);
// True when `id` is 1 to 16 letters, digits, "-" or "_" (safe in a file name).
bool ValidId(const std::string& id);

}  // namespace league
