#include "bench/data.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstring>
#include <iterator>
#include <stdexcept>

#include "shared/soundex.h"

namespace tmb::bench {
namespace {

constexpr uint64_t kSeed = 0x7E3B1A2C5D4F6E81ull;

// The SplitMix64 step. Adding a constant, xor-shifting and multiplying by an odd number can each
// be undone modulo 2^64, so two different inputs give two different outputs.
uint64_t mix(uint64_t x) {
  x += 0x9E3779B97F4A7C15ull;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
  return x ^ (x >> 31);
}

// Draws from one index: successive calls give independent values.
struct Draw {
  uint64_t state;
  // Stream numbers must stay within 0 to 7. Grave 0 on stream 1 hashes 1 and grave 1 on stream 1
  // hashes 9, so a stream 9 at index 0 would repeat the draws of grave 1.
  explicit Draw(uint64_t i, uint64_t stream) : state(mix(kSeed ^ mix(i * 8 + stream))) {}
  uint64_t next() { return state = mix(state); }
  // Gives 0 to n-1, and n must not be 0. The modulo favours small results slightly, which is
  // negligible for tables and ranges far below 2^64.
  uint64_t below(uint64_t n) { return next() % n; }
};

constexpr const char* kSurnames[] = {
    "Smith",        "Johnson",   "Williams",  "Brown",      "Jones",    "Miller",
    "Davis",        "Wilson",    "Anderson",  "Taylor",     "Thomas",   "Moore",
    "Martin",       "Jackson",   "Thompson",  "White",      "Harris",   "Clark",
    "Lewis",        "Robinson",  "Walker",    "Young",      "Allen",    "King",
    "Wright",       "Scott",     "Hill",      "Green",      "Adams",    "Baker",
    "Nelson",       "Carter",    "Mitchell",  "Roberts",    "Turner",   "Phillips",
    "Campbell",     "Parker",    "Evans",     "Edwards",    "Collins",  "Stewart",
    "Morris",       "Rogers",    "Reed",      "Cook",       "Morgan",   "Bell",
    "Murphy",       "Bailey",    "Cooper",    "Richardson", "Cox",      "Howard",
    "Ward",         "Peterson",  "Gray",      "James",      "Watson",   "Brooks",
    "Kelly",        "Sanders",   "Price",     "Bennett",    "Wood",     "Barnes",
    "Ross",         "Henderson", "Coleman",   "Jenkins",    "Perry",    "Powell",
    "Long",         "Patterson", "Hughes",    "Washington", "Butler",   "Simmons",
    "Foster",       "Bryant",    "Alexander", "Russell",    "Griffin",  "Hayes",
    "Myers",        "Ford",      "Hamilton",  "Graham",     "Sullivan", "Wallace",
    "Woods",        "Cole",      "West",      "Jordan",     "Owens",    "Reynolds",
    "Fisher",       "Ellis",     "Harrison",  "Gibson",     "McDonald", "Cruz",
    "Marshall",     "Gomez",     "Murray",    "Freeman",    "Wells",    "Webb",
    "Simpson",      "Stevens",   "Tucker",    "Porter",     "Hunter",   "Hicks",
    "Crawford",     "Henry",     "Boyd",      "Mason",      "Morales",  "Kennedy",
    "Warren",       "Dixon",     "Ramos",     "Reyes",      "Burns",    "Gordon",
    "Shaw",         "Holmes",    "Rice",      "Robertson",  "Hunt",     "Black",
    "Daniels",      "Palmer",    "Mills",     "Nichols",    "Grant",    "Knight",
    "Ferguson",     "Rose",      "Stone",     "Hawkins",    "Dunn",     "Perkins",
    "Hudson",       "Spencer",   "Gardner",   "Stephens",   "Payne",    "Pierce",
    "Berry",        "Matthews",  "Arnold",    "Wagner",     "Willis",   "Ray",
    "Watkins",      "Olson",     "Carroll",   "Duncan",     "Snyder",   "Hart",
    "Cunningham",   "Bradley",   "Lane",      "Andrews",    "Ruiz",     "Harper",
    "Fox",          "Riley",     "Armstrong", "Carpenter",  "Weaver",   "Greene",
    "Lawrence",     "Elliott",   "Chavez",    "Sims",       "Austin",   "Peters",
    "Kelley",       "Franklin",  "Lawson",    "Fields",     "O'Brien",  "MacLeod",
    "Van der Berg", "Schmidt",   "Schneider", "Fischer",    "Weber",    "Meyer",
    "Wagner",       "Becker",    "Schulz",    "Hoffmann",   "Koch",     "Richter",
    "Klein",        "Wolf",      "Schroeder", "Neumann",    "Schwarz",  "Zimmermann",
    "Braun",        "Krueger",   "Hofmann",   "Hartmann",   "Lange",    "Schmitt",
    "Werner",       "Krause",    "Meier",     "Lehmann",
};

constexpr const char* kGivenNames[] = {
    "James",     "Mary",      "John",      "Patricia", "Robert",     "Jennifer",  "Michael",
    "Linda",     "William",   "Elizabeth", "David",    "Barbara",    "Richard",   "Susan",
    "Joseph",    "Jessica",   "Thomas",    "Sarah",    "Charles",    "Karen",     "Christopher",
    "Nancy",     "Daniel",    "Lisa",      "Matthew",  "Betty",      "Anthony",   "Margaret",
    "Mark",      "Sandra",    "Donald",    "Ashley",   "Steven",     "Kimberly",  "Paul",
    "Emily",     "Andrew",    "Donna",     "Joshua",   "Michelle",   "Kenneth",   "Dorothy",
    "Kevin",     "Carol",     "Brian",     "Amanda",   "George",     "Melissa",   "Edward",
    "Deborah",   "Ronald",    "Stephanie", "Timothy",  "Rebecca",    "Jason",     "Sharon",
    "Jeffrey",   "Laura",     "Ryan",      "Cynthia",  "Jacob",      "Kathleen",  "Gary",
    "Amy",       "Nicholas",  "Shirley",   "Eric",     "Angela",     "Jonathan",  "Helen",
    "Stephen",   "Anna",      "Larry",     "Brenda",   "Justin",     "Pamela",    "Scott",
    "Nicole",    "Brandon",   "Emma",      "Benjamin", "Samantha",   "Samuel",    "Katherine",
    "Gregory",   "Christine", "Frank",     "Debra",    "Alexander",  "Rachel",    "Raymond",
    "Catherine", "Patrick",   "Carolyn",   "Jack",     "Janet",      "Dennis",    "Ruth",
    "Jerry",     "Maria",     "Tyler",     "Heather",  "Aaron",      "Diane",     "Jose",
    "Virginia",  "Adam",      "Julie",     "Henry",    "Joyce",      "Nathan",    "Victoria",
    "Douglas",   "Olivia",    "Zachary",   "Kelly",    "Peter",      "Christina", "Kyle",
    "Lauren",    "Walter",    "Joan",      "Ethan",    "Evelyn",     "Jeremy",    "Judith",
    "Harold",    "Megan",     "Keith",     "Cheryl",   "Christian",  "Andrea",    "Roger",
    "Hannah",    "Noah",      "Martha",    "Gerald",   "Jacqueline", "Carl",      "Frances",
    "Terry",     "Gloria",    "Sean",      "Ann",      "Austin",     "Teresa",    "Arthur",
    "Kathryn",   "Lawrence",  "Sara",      "Jesse",    "Janice",     "Dylan",     "Jean",
    "Bryan",     "Alice",     "Joe",       "Madison",  "Jordan",     "Doris",     "Billy",
    "Abigail",   "Bruce",     "Julia",     "Albert",   "Judy",       "Willie",    "Grace",
    "Gabriel",   "Denise",    "Logan",     "Amber",    "Alan",       "Marilyn",   "Juan",
    "Beverly",   "Wayne",     "Danielle",  "Roy",      "Theresa",    "Ralph",     "Sophia",
    "Randy",     "Marie",     "Eugene",    "Diana",    "Vincent",    "Brittany",  "Russell",
    "Natalie",   "Elijah",    "Isabella",  "Louis",    "Charlotte",  "Bobby",     "Rose",
    "Philip",    "Alexis",    "Johnny",    "Kayla",    "Agnes",      "Ida",       "Wilhelmina",
    "Gottfried", "Ingrid",    "Hermann",   "Elsa",     "Otto",
};

constexpr const char* kMonths[] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                   "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
constexpr const char* kWars[] = {"WWI", "WWII", "KOREA", "VIETNAM", "CIVIL", "BOER"};
constexpr const char* kRemarkWords[] = {
    "beloved", "wife",       "of",     "husband",   "father", "mother",    "son",   "daughter",
    "rest",    "in",         "peace",  "stone",     "broken", "lettering", "worn",  "north",
    "row",     "plot",       "family", "grave",     "beside", "infant",    "moved", "from",
    "old",     "churchyard", "marker", "granite",   "cross",  "iron",      "fence", "see",
    "also",    "register",   "entry",  "illegible", "date",   "uncertain"};

constexpr uint64_t kCemeteries = 250;

// Taking the table by reference lets the compiler deduce N, so the draw stays in bounds when a
// table grows or shrinks.
template <typename T, std::size_t N>
const char* pick(Draw& d, const T (&table)[N]) {
  return table[d.below(N)];
}

// Holds for 0 to 99: 7 gives "07" and 28 gives "28". From 100 on, the first character is no longer
// a digit.
std::string two_digits(uint64_t v) {
  return std::string(1, static_cast<char>('0' + v / 10)) + static_cast<char>('0' + v % 10);
}

std::string soundex_of(const std::string& name) { return shared::SOUNDEX(Text<30>(name)).str(); }

}  // namespace

// The draws share one running state, so their order is part of the data: a draw added or removed
// here changes the fields drawn after it.
Grave grave(uint64_t i) {
  Draw d(i, 1);
  Grave g;
  // Remainder and quotient together identify i, which is what makes the pair unique. Grave 0 is
  // (1, 1), grave 249 is (250, 1) and grave 250 is (1, 2).
  g.cemetery_num = static_cast<int32_t>(i % kCemeteries + 1);
  g.add_num = static_cast<int32_t>(i / kCemeteries + 1);
  g.last_name = pick(d, kSurnames);
  g.first_name = pick(d, kGivenNames);
  if (d.below(3) == 0) g.first_name += std::string(" ") + pick(d, kGivenNames);
  g.soundex = soundex_of(g.last_name);
  // Birth falls in 1780 to 1979 and death 0 to 99 years later. Both are drawn before the test
  // below, because the year of death needs the birth year even for the tenth of graves whose birth
  // date stays blank.
  const uint64_t born = 1780 + d.below(200);
  const uint64_t died = born + d.below(100);
  if (d.below(10) != 0) {
    // Days stop at 28 so that the day exists in whichever month is drawn next.
    g.day_of_birth = two_digits(1 + d.below(28));
    g.mon_of_birth = pick(d, kMonths);
    g.yr_of_birth = std::to_string(born);
  }
  g.day_of_death = two_digits(1 + d.below(28));
  g.mon_of_death = pick(d, kMonths);
  g.yr_of_death = std::to_string(died);
  if (d.below(12) == 0) g.war_veteran = pick(d, kWars);
  if (d.below(10) < 3) {
    // The limit is drawn afresh on each pass, between 110 and 129, so the text has at least 110
    // characters when the loop ends. The last piece is added whole: from 128 characters, a blank
    // and a starred name of 26 characters lead to 155, the longest possible.
    while (g.remarks.size() < 110 + d.below(20)) {
      if (!g.remarks.empty()) g.remarks += ' ';
      if (d.below(12) == 0) {
        g.remarks += std::string("*") + pick(d, kGivenNames) + " " + pick(d, kSurnames) + "*";
      } else {
        g.remarks += pick(d, kRemarkWords);
      }
    }
  }
  return g;
}

// Stream 2 keeps these draws apart from those of grave i, so the entry's name is unrelated to the
// grave that rec_num points to, and several entries can share a record number.
NameEntry name_entry(uint64_t i, uint64_t graves) {
  Draw d(i, 2);
  NameEntry e;
  const std::string last = pick(d, kSurnames);
  e.name = last + ", " + pick(d, kGivenNames);
  e.soundex = soundex_of(last);
  // Record numbers run from 1 to graves. With no graves the modulus becomes 1 instead of 0, and
  // the number is 1.
  e.rec_num = static_cast<int32_t>(1 + d.below(graves == 0 ? 1 : graves));
  return e;
}

std::string name_prefix(uint64_t i) {
  Draw d(i, 3);
  std::string s = pick(d, kSurnames);
  // The minimum keeps short surnames from being padded with NUL characters: "Fox" with a drawn
  // length of 4 stays "Fox". A cut may end in a blank, as "Van " does.
  s.resize(std::min<std::size_t>(s.size(), 1 + d.below(4)));
  if (d.below(2) == 0) {
    for (auto& c : s) c = upper_char(c);
  }
  return s;
}

std::string graves_path(const std::string& dir) { return dir + "/graves.bin"; }
std::string names_path(const std::string& dir) { return dir + "/names.bin"; }

namespace {

// Calls make for each index with a pointer to size bytes to fill, and passes arg through unread. A
// count of 0 leaves an empty file.
void write_all(const std::string& path, uint64_t count, std::size_t size,
               void (*make)(uint64_t, uint64_t, uint8_t*), uint64_t arg) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) throw std::runtime_error("cannot create " + path);
  std::vector<uint8_t> block;
  for (uint64_t i = 0; i < count; ++i) {
    // The block grows by one record and make fills its tail. The pointer is taken after the resize
    // because growing can move the buffer.
    block.resize(block.size() + size);
    make(i, arg, block.data() + block.size() - size);
    // Flushes at 1 MiB or more and after the last record, so a final partial block is not lost.
    if (block.size() >= (1u << 20) || i + 1 == count) {
      // A write that takes fewer bytes than asked counts as a failure and is not continued.
      if (::write(fd, block.data(), block.size()) != static_cast<ssize_t>(block.size())) {
        ::close(fd);
        throw std::runtime_error("cannot write " + path);
      }
      block.clear();
    }
  }
  ::close(fd);
}

void make_grave(uint64_t i, uint64_t, uint8_t* out) {
  const Grave g = grave(i);
  transfer::CemtdataRecord r;
  r.CEMETERY_NUM = g.cemetery_num;
  r.ADD_NUM = g.add_num;
  r.LAST_NAME = g.last_name;
  r.FIRST_NAME = g.first_name;
  r.SOUNDEX = g.soundex;
  r.DAY_OF_BIRTH = g.day_of_birth;
  r.MON_OF_BIRTH = g.mon_of_birth;
  r.YR_OF_BIRTH = g.yr_of_birth;
  r.DAY_OF_DEATH = g.day_of_death;
  r.MON_OF_DEATH = g.mon_of_death;
  r.YR_OF_DEATH = g.yr_of_death;
  r.WAR_VETERAN = g.war_veteran;
  r.PRINT_PAGE = 0;
  r.REMARKS = g.remarks;
  // The file holds the record's bytes as they lie in memory, so writer and readers must agree on
  // the struct's layout and size.
  std::memcpy(out, &r, sizeof r);
}

void make_name(uint64_t i, uint64_t graves, uint8_t* out) {
  const NameEntry e = name_entry(i, graves);
  transfer::RemdexRecord r;
  r.NAME = e.name;
  r.SOUNDEX = e.soundex;
  r.REC_NUM = e.rec_num;
  std::memcpy(out, &r, sizeof r);
}

}  // namespace

void write_data(const std::string& dir, uint64_t graves, uint64_t names) {
  // The graves need no argument, while the names take the number of graves as the upper bound of
  // their record numbers.
  write_all(graves_path(dir), graves, sizeof(transfer::CemtdataRecord), make_grave, 0);
  write_all(names_path(dir), names, sizeof(transfer::RemdexRecord), make_name, graves);
}

std::string grave_line(const transfer::CemtdataRecord& r) {
  std::string s = std::to_string(r.CEMETERY_NUM) + '|' + std::to_string(r.ADD_NUM);
  for (std::string_view f :
       {r.LAST_NAME.trimmed(), r.FIRST_NAME.trimmed(), r.SOUNDEX.trimmed(),
        r.DAY_OF_BIRTH.trimmed(), r.MON_OF_BIRTH.trimmed(), r.YR_OF_BIRTH.trimmed(),
        r.DAY_OF_DEATH.trimmed(), r.MON_OF_DEATH.trimmed(), r.YR_OF_DEATH.trimmed(),
        r.WAR_VETERAN.trimmed()}) {
    (s += '|') += f;
  }
  return s + '|' + std::to_string(r.PRINT_PAGE) + '|' + r.REMARKS.str();
}

std::string counts_lines(const std::string& what, int64_t records,
                         const std::vector<int64_t>& key_entries) {
  std::string out = what + " " + std::to_string(records) + "\n";
  for (std::size_t k = 0; k < key_entries.size(); ++k)
    out += "key " + std::to_string(k + 1) + " " + std::to_string(key_entries[k]) + "\n";
  return out;
}

std::string name_line(const transfer::RemdexRecord& r) {
  return r.NAME.str() + '|' + r.SOUNDEX.str() + '|' + std::to_string(r.REC_NUM);
}

uint64_t sample_index(int k, int samples, uint64_t count) {
  return samples <= 1 ? 0
                      : static_cast<uint64_t>(k) * (count - 1) / static_cast<uint64_t>(samples - 1);
}

RecordReader::RecordReader(const std::string& path, std::size_t record_size) : size_(record_size) {
  fd_ = ::open(path.c_str(), O_RDONLY);
  if (fd_ < 0) throw std::runtime_error("cannot open " + path);
  struct stat st;
  if (::fstat(fd_, &st) != 0) throw std::runtime_error("cannot size " + path);
  // The size is taken once here, and at() checks against it, so the file must be complete before a
  // reader opens it.
  file_size_ = static_cast<uint64_t>(st.st_size);
}

RecordReader::~RecordReader() {
  unmap();
  ::close(fd_);
}

void RecordReader::unmap() {
  if (window_ != nullptr) ::munmap(window_, window_length_);
  // Null marks that nothing is mapped. If the next mmap fails, the destructor then does not unmap
  // the old range again.
  window_ = nullptr;
}

// The input is read through a window of the file mapped at a time: copying it out with read
// calls would weigh as much as some of the work measured, in either store's figure, and a
// window keeps the input from counting in the process's peak memory.
const uint8_t* RecordReader::at(uint64_t i) {
  if (i < first_ || i >= first_ + count_) {
    constexpr uint64_t kWindow = uint64_t{16} << 20;
    const uint64_t page = static_cast<uint64_t>(::sysconf(_SC_PAGESIZE));
    const uint64_t offset = i * size_;
    if (offset + size_ > file_size_)
      throw std::runtime_error("bench data ends before record " + std::to_string(i));
    const uint64_t start = offset / page * page;
    const uint64_t length = std::min(kWindow, file_size_ - start);
    unmap();
    void* p = ::mmap(nullptr, length, PROT_READ, MAP_PRIVATE, fd_, static_cast<off_t>(start));
    if (p == MAP_FAILED) throw std::runtime_error("cannot map the bench data");
    ::madvise(p, length, MADV_SEQUENTIAL);
    window_ = static_cast<uint8_t*>(p);
    window_length_ = length;
    first_ = i;
    count_ = (start + length - offset) / size_;
    base_ = window_ + (offset - start);
  }
  return base_ + (i - first_) * size_;
}

}  // namespace tmb::bench
