// The league file (CWLEAGUE.CFG) and the signing keys: parsing, the owner-only check for
// files holding secrets, and making a new key pair.
#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <sstream>

#include "config/config_file.h"
#include "league/league.h"

namespace league {

namespace {

// Starts libsodium once per call site; repeated calls cost nothing.
void Sodium() {
  // sodium_init returns 0 the first time and 1 once already started, so only a negative result
  // means libsodium cannot be used.
  if (sodium_init() < 0) throw LeagueError(platform::kBadData, "libsodium cannot start");
}

// The error for line `line` of the league file (0: the file as a whole).
[[noreturn]] void Bad(int line, const std::string& what) {
  std::string where = kLeagueFile;
  if (line > 0) where += " line " + std::to_string(line);
  throw LeagueError(platform::kBadData, where + ": " + what);
}

// Lower-cased ASCII.
std::string Lower(std::string text) {
  for (char& c : text) {
    // Only the 26 ASCII capitals change; bytes of 128 and above pass through untouched, so keys
    // compare case-insensitively only in ASCII.
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

// The comma-separated fields of a member line, each trimmed.
std::vector<std::string> Fields(const std::string& value) {
  std::vector<std::string> out;
  std::stringstream in(value);
  std::string field;
  while (std::getline(in, field, ',')) out.push_back(config::Trim(field));
  // getline yields no field after a final comma, so one is added here: "a,b,c," gives four fields,
  // the last empty, and a member line cannot pass with a stray trailing field. An empty value
  // gives no fields at all.
  if (!value.empty() && value.back() == ',') out.emplace_back();
  return out;
}

// Reads fixed-size key material from hexadecimal; the error never repeats the value.
template <size_t N>
std::array<uint8_t, N> KeyBytes(const std::string& hex, int line, const std::string& what) {
  // FromHex accepts exactly 2N digits that decode to N bytes; anything else fails here, and the
  // message names only the length, never the key text.
  const std::optional<Bytes> bytes = FromHex(hex, N);
  if (!bytes) Bad(line, what + " must be " + std::to_string(N * 2) + " hexadecimal digits");
  std::array<uint8_t, N> out{};
  std::copy(bytes->begin(), bytes->end(), out.begin());
  return out;
}

// The most a league file or key file may hold.
constexpr size_t kMaxSecretFileBytes = 256 * 1024;

// Reads a file holding a secret, checked on the descriptor it is read from (nothing can be
// swapped between the check and the read): a plain file, never a link, owned by the door's
// user, and neither readable nor writable by anybody else.
std::string ReadOwnerOnly(const std::filesystem::path& path, const std::string& shown) {
  // O_NOFOLLOW makes a final symbolic link fail with ELOOP, and O_NONBLOCK keeps a FIFO or device
  // from blocking the open before fstat can reject it.
  const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ELOOP) throw LeagueError(platform::kBadData, shown + " is a link: name the file");
    platform::ThrowErrno(errno, "open " + shown);
  }
  struct stat st {};
  const int statted = fstat(fd, &st);
  std::string why;
  // The checks run in order (type, owner, permission bits, size), and the first that fails sets
  // the message; the file is then not read at all.
  if (statted != 0 || !S_ISREG(st.st_mode)) {
    why = shown + " is not a file";
  } else if (st.st_uid != geteuid()) {
    why = shown +
          " holds a league secret and belongs to another user: it must belong to the "
          "user the door runs as";
  } else if ((st.st_mode & 077) != 0) {
    // 077 covers every group and other permission bit, so even group read or execute rejects the
    // file.
    why = shown +
          " holds a league secret and may be read by others: make it readable by its owner "
          "only (chmod 600 " +
          shown + ")";
  } else if (static_cast<uint64_t>(st.st_size) > kMaxSecretFileBytes) {
    why = shown + " is too large";
  }
  std::string text;
  if (why.empty()) {
    char chunk[4096];
    for (;;) {
      const ssize_t n = read(fd, chunk, sizeof chunk);
      if (n < 0 && errno == EINTR) continue;
      // A read interrupted by a signal is retried; 0 marks the end of the file.
      if (n <= 0) break;
      text.append(chunk, static_cast<size_t>(n));
      // Checked again while reading, since the file may have grown after fstat reported its size.
      if (text.size() > kMaxSecretFileBytes) {
        why = shown + " is too large";
        break;
      }
    }
  }
  // Closed before any throw, so the descriptor is released on both the error path and the success
  // path.
  close(fd);
  if (!why.empty()) {
    // Whatever was read so far may be secret, so it is wiped before the text is dropped.
    sodium_memzero(text.data(), text.size());
    throw LeagueError(platform::kBadData, why);
  }
  return text;
}

// "YYYY-MM" as yyyymm, or 0.
int MonthValue(const std::string& text) {
  // For example "2024-03" gives year 2024 and month 3 and returns 202403; "2024-3" or "24-03" fail
  // the length test.
  if (text.size() != 7 || text[4] != '-') return 0;
  int year = 0, month = 0;
  for (size_t i = 0; i < 7; ++i) {
    if (i == 4) continue;
    if (text[i] < '0' || text[i] > '9') return 0;
    (i < 4 ? year : month) = (i < 4 ? year : month) * 10 + (text[i] - '0');
  }
  // Returning 0 for every bad form lets the caller treat 0 as not given.
  if (year < 1980 || month < 1 || month > 12) return 0;
  return year * 100 + month;
}

// The secret key in a key file's text: the first line that is not blank or a comment.
std::string KeyFromKeyFileText(const std::string& text) {
  std::stringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    line = config::Trim(line);
    // A '\r' left from CRLF text is removed so the hex decoding sees digits only.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    return line;
  }
  // An empty result then fails the length check in KeyBytes with the usual hex message.
  return "";
}

}  // namespace

// A linear, case-sensitive search that returns the first match; the pointer stays valid only while
// members is not changed.
const Member* LeagueConfig::FindMember(const std::string& id) const {
  for (const Member& m : members) {
    if (m.id == id) return &m;
  }
  return nullptr;
}

bool ValidId(const std::string& id) {
  // Only ASCII letters, digits, '-' and '_'; no other byte is allowed, not even a space.
  if (id.empty() || id.size() > kMaxIdLength) return false;
  return std::all_of(id.begin(), id.end(), [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '_';
  });
}

std::string CleanName(const std::string& name, size_t width) {
  std::string kept;
  for (const char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    // Drops control bytes below 32 and DEL; bytes of 128 and above are kept.
    if (byte >= 32 && byte != 127) kept += c;
  }
  kept = config::Trim(kept);
  // Trimmed again after the cut so a space at the cut point does not end the name: width 4 turns
  // "ab  cd" into "ab".
  if (kept.size() > width) kept = config::Trim(kept.substr(0, width));
  return kept;
}

std::string Hex(std::span<const uint8_t> bytes) {
  // sodium_bin2hex writes a terminating NUL, so the buffer needs 2n+1 bytes; the pop_back below
  // removes that NUL, leaving lower-case hex.
  std::string out(bytes.size() * 2 + 1, '\0');
  sodium_bin2hex(out.data(), out.size(), bytes.data(), bytes.size());
  out.pop_back();
  return out;
}

std::optional<Bytes> FromHex(const std::string& text, size_t size) {
  if (text.size() != size * 2) return std::nullopt;
  Bytes out(size);
  size_t length = 0;
  // Without an ignore set, decoding stops at the first non-hex character, so the decoded length
  // must also equal size for the text to count as pure hex.
  if (sodium_hex2bin(out.data(), out.size(), text.data(), text.size(), nullptr, &length, nullptr) !=
          0 ||
      length != size) {
    return std::nullopt;
  }
  return out;
}

LeagueConfig ParseLeague(const std::string& text,
                         const std::function<std::string(const std::string& path)>& keyFile) {
  Sodium();
  LeagueConfig c;
  // Counts each lower-cased key, so "League_ID" and "league_id" count as one key given twice.
  std::map<std::string, int> seen;
  bool haveSecret = false, haveDeck = false;
  std::stringstream in(text);
  std::string raw;
  int lineNo = 0;
  while (std::getline(in, raw)) {
    ++lineNo;
    if (!raw.empty() && raw.back() == '\r') raw.pop_back();
    const std::string line = config::Trim(raw);
    // Blank lines and lines starting with '#' or ';' are comments; keys are case-insensitive, and
    // values keep their case.
    if (line.empty() || line[0] == '#' || line[0] == ';') continue;
    const size_t eq = line.find('=');
    if (eq == std::string::npos) Bad(lineNo, "a line must read key = value");
    const std::string key = Lower(config::Trim(line.substr(0, eq)));
    const std::string value = config::Trim(line.substr(eq + 1));
    // member is the only key that may repeat; every other key may appear once.
    if (key != "member" && seen[key]++ > 0) Bad(lineNo, "\"" + key + "\" is given twice");

    if (key == "league_id" || key == "board_id") {
      if (!ValidId(value)) {
        Bad(lineNo, key + " must be 1 to 16 letters, digits, \"-\" or \"_\"");
      }
      (key == "league_id" ? c.leagueId : c.boardId) = value;
    } else if (key == "league_name") {
      c.leagueName = CleanName(value, kMaxBoardNameLength);
    } else if (key == "board_name") {
      c.boardName = CleanName(value, kMaxBoardNameLength);
    } else if (key == "deck_secret") {
      c.deckSecret = KeyBytes<kDeckSecretSize>(value, lineNo, "deck_secret");
      haveDeck = true;
    } else if (key == "secret_key" || key == "secret_key_file") {
      // A repeat of the same key is already caught above, so this catches the other spelling of
      // the secret key.
      if (haveSecret) Bad(lineNo, "give secret_key or secret_key_file, not both");
      // The key file is read through the caller's keyFile function, so this parser does no file
      // access itself.
      std::string fileText = key == "secret_key" ? std::string() : keyFile(value);
      std::string hex = key == "secret_key" ? value : KeyFromKeyFileText(fileText);
      // Both the file text and the hex copy hold the secret, so each is wiped once the bytes are
      // decoded.
      sodium_memzero(fileText.data(), fileText.size());
      c.secretKey = KeyBytes<kSecretKeySize>(hex, lineNo, "the secret key");
      sodium_memzero(hex.data(), hex.size());
      haveSecret = true;
    } else if (key == "inbound") {
      c.inbound = value;
    } else if (key == "outbound") {
      c.outbound = value;
    } else if (key == "binkd_outbound") {
      c.binkdOutbound = value;
    } else if (key == "binkd_zone") {
      try {
        // stoi takes leading digits ("12x" gives 12) and throws on no digits or on int overflow; a
        // throw becomes 0, which the range check rejects.
        c.binkdZone = std::stoi(value);
      } catch (const std::exception&) {
        c.binkdZone = 0;
      }
      if (c.binkdZone < 1 || c.binkdZone > 32767) Bad(lineNo, "binkd_zone must be 1 to 32767");
    } else if (key == "new_decks_from") {
      c.newDecksFrom = MonthValue(value);
      if (c.newDecksFrom == 0) Bad(lineNo, "new_decks_from must read YYYY-MM (a year and month)");
    } else if (key == "hands_per_day") {
      // Exactly one digit from 1 to 5, so "05" and " 3x" are refused.
      c.handsPerDay = value.size() == 1 && value[0] >= '1' && value[0] <= '5' ? value[0] - '0' : 0;
      if (c.handsPerDay == 0) Bad(lineNo, "hands_per_day must be 1 to 5");
    } else if (key == "refused") {
      c.refused = value;
    } else if (key == "bulletin_ansi") {
      c.ansiBulletin = value;
    } else if (key == "bulletin_plain") {
      c.plainBulletin = value;
    } else if (key == "member") {
      const std::vector<std::string> f = Fields(value);
      // Exactly four fields; a trailing comma adds a fifth, empty one, which fails here.
      if (f.size() != 4) Bad(lineNo, "member = board id, board name, address, public key");
      Member m;
      if (!ValidId(f[0]))
        Bad(lineNo, "a member's board id must be 1 to 16 letters, digits, - or _");
      m.id = f[0];
      m.name = CleanName(f[1], kMaxBoardNameLength);
      // A name that is empty once cleaned falls back to the board id.
      if (m.name.empty()) m.name = m.id;
      m.address = f[2];
      // An empty address is allowed; otherwise it is checked by FlowFilePath, and only whether its
      // result is empty matters.
      if (!m.address.empty() && FlowFilePath("/", 1, m.address).empty()) {
        Bad(lineNo, "a member's address must read zone:net/node or zone:net/node.point");
      }
      m.publicKey = KeyBytes<kPublicKeySize>(f[3], lineNo, "a member's public key");
      for (const Member& other : c.members) {
        // Ids that differ only in case would share one stored packet on a DOS-style name.
        if (Lower(other.id) == Lower(m.id)) {
          Bad(lineNo, "member " + m.id + " is listed twice (board ids are the same in any case)");
        }
        if (other.publicKey == m.publicKey) {
          Bad(lineNo, "members " + other.id + " and " + m.id + " have the same public key");
        }
      }
      c.members.push_back(std::move(m));
    } else {
      // The key is cleaned and cut to 30 characters before it goes into the message.
      Bad(lineNo, "unknown key \"" + CleanName(key, 30) + "\"");
    }
  }

  if (c.leagueId.empty()) Bad(0, "league_id is missing");
  if (c.boardId.empty()) Bad(0, "board_id is missing");
  if (!haveDeck) Bad(0, "deck_secret is missing");
  if (!haveSecret) Bad(0, "secret_key or secret_key_file is missing");
  if (c.newDecksFrom == 0) {
    Bad(0,
        "new_decks_from is missing: the league's organiser gives every member the same "
        "new_decks_from = YYYY-MM, the first month dealt from the keyed deck stream");
  }
  if (c.handsPerDay == 0) {
    Bad(0, "hands_per_day is missing: every member gives the league's hands a day (1 to 5)");
  }
  if (c.inbound.empty() || c.outbound.empty()) Bad(0, "inbound and outbound are both needed");
  // Given zones are 1 to 32767, so 0 here means binkd_zone was not given.
  if (c.binkdZone == 0 && !c.binkdOutbound.empty()) {
    Bad(0, "binkd_outbound needs binkd_zone, the zone of that outbound directory");
  }
  // This board must also appear on a member line, which supplies the public key to check the
  // secret key against.
  const Member* self = c.FindMember(c.boardId);
  if (self == nullptr) Bad(0, "this board (" + c.boardId + ") is not among the members");
  // The key's public half must be the one its seed makes and the one the members know,
  // and a signature made with it must verify.
  PublicKey own{}, fromSeed{};
  std::array<uint8_t, crypto_sign_SEEDBYTES> seed{};
  SecretKey derived{};
  // A libsodium Ed25519 secret key stores the seed and the public key side by side; the stored
  // public half is compared with the one regenerated from the seed.
  crypto_sign_ed25519_sk_to_pk(own.data(), c.secretKey.data());
  crypto_sign_ed25519_sk_to_seed(seed.data(), c.secretKey.data());
  crypto_sign_seed_keypair(fromSeed.data(), derived.data(), seed.data());
  sodium_memzero(seed.data(), seed.size());
  sodium_memzero(derived.data(), derived.size());
  if (own != fromSeed) Bad(0, "the secret key is damaged: its public half does not match its seed");
  if (own != self->publicKey) {
    Bad(0, "the secret key does not belong to this board's public key in its member line");
  }
  const uint8_t probe[] = "court-walls league key check";
  std::array<uint8_t, crypto_sign_BYTES> sig{};
  // sizeof probe includes the terminating NUL, so signing and verifying cover the same bytes.
  crypto_sign_detached(sig.data(), nullptr, probe, sizeof probe, c.secretKey.data());
  if (crypto_sign_verify_detached(sig.data(), probe, sizeof probe, self->publicKey.data()) != 0) {
    Bad(0, "the secret key does not sign for this board's public key");
  }
  // Defaults are filled only after every check has passed.
  if (c.boardName.empty()) c.boardName = self->name;
  if (c.leagueName.empty()) c.leagueName = c.leagueId;
  if (c.refused.empty()) c.refused = kRefusedDir;
  return c;
}

std::optional<LeagueConfig> LoadLeague(const platform::Files& files) {
  const std::filesystem::path path = files.Resolve(kLeagueFile);
  struct stat st {};
  // Any lstat failure, not only a missing file, is treated as no league. lstat rather than stat
  // lets a link reach ReadOwnerOnly, which reports it as a link.
  if (lstat(path.c_str(), &st) != 0) return std::nullopt;
  std::string text = ReadOwnerOnly(path, kLeagueFile);
  // The destructor wipes the file text on return or on a throw from ParseLeague, after the result
  // has been built.
  struct Wipe {
    std::string& s;
    ~Wipe() { sodium_memzero(s.data(), s.size()); }
  } wipe{text};
  return ParseLeague(
      text, [&](const std::string& name) { return ReadOwnerOnly(files.Resolve(name), name); });
}

KeyPair MakeKeyPair() {
  Sodium();
  KeyPair k;
  // Random keys from libsodium; the caller holds the secret half in memory.
  crypto_sign_keypair(k.publicKey.data(), k.secretKey.data());
  return k;
}

DeckSecret MakeDeckSecret() {
  Sodium();
  DeckSecret s{};
  randombytes_buf(s.data(), s.size());
  return s;
}

std::string WriteKeyFile(const platform::Files& files, const std::string& path) {
  const KeyPair k = MakeKeyPair();
  const std::filesystem::path target = files.Resolve(path);
  // Made with the owner's permissions only, and never over a key that exists.
  const int fd = open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  // O_EXCL fails when the file exists, so an existing key is never overwritten.
  if (fd < 0) platform::ThrowErrno(errno, "create " + path);
  const std::string text =
      "# Court Walls league signing key of this board: keep it to yourself (mode 0600).\n" +
      Hex(k.secretKey) + "\n";
  // A single write call; a short write counts as a failure.
  const bool written = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  // errno is saved before fsync and close can change it.
  const int err = errno;
  const bool synced = written && fsync(fd) == 0;
  close(fd);
  if (!written || !synced) {
    // The partial file is removed so a later attempt with O_EXCL is not blocked by it.
    unlink(target.c_str());
    // When the write was complete but fsync failed, EIO is reported.
    platform::ThrowErrno(written ? EIO : err, "write " + path);
  }
  // Only the public half comes back, as hex for the board's member line; the secret exists only in
  // the file.
  return Hex(k.publicKey);
}

}  // namespace league
