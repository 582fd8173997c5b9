#include <ostrel/chargen/creation_rules.hpp>
#include <ostrel/chargen/names.hpp>
#include <ostrel/rules/names.hpp>

#include <fmt/format.h>

#include <array>
#include <string_view>
#include <vector>

namespace ostrel::chargen {

namespace {

using sv = std::string_view;
template <std::size_t N>
using List = std::array<sv, N>;

constexpr List<27> kAluvianMaleA{"Hund", "Cuth",  "Woth", "Os",   "Bur",   "Forst", "Scin",
                                 "Ar",   "Rim",   "Ead",  "Ald",  "Ber",   "God",   "Leof",
                                 "Sig",  "Theod", "Wulf", "Dun",  "Ethel", "Hal",   "Grim",
                                 "Thur", "Wig",   "Ceol", "Bryn", "Ulf",   "Ealh"};
constexpr List<22> kAluvianMaleB{"reng", "stan",  "gryn", "geld", "wylf", "lan",  "grim", "brim",
                                 "gar",  "ric",   "mund", "wine", "helm", "ward", "bald", "red",
                                 "wald", "frith", "mer",  "bert", "gram", "thorn"};
constexpr List<24> kAluvianFemaleA{"Lis", "Ule",  "Soth", "Dom", "Ar",  "Eth",  "Dirn", "Has",
                                   "Cen", "Aeth", "Ead",  "Wil", "Os",  "Mild", "Gode", "Bran",
                                   "Ald", "Sel",  "Hild", "Aid", "Wyn", "Elf",  "Cyn",  "Leof"};
constexpr List<21> kAluvianFemaleB{"sith", "winn",  "lal", "lan",   "ryn",  "ew",     "mod",
                                   "broc", "har",   "wyn", "frith", "gyth", "thryth", "burh",
                                   "hild", "flaed", "red", "ene",   "da",   "wen",    "swith"};
constexpr List<32> kAluvianEpithets{
    "Clever",   "Wary", "Ox",    "True",   "Cat",    "Fair",    "Deft",   "Wolf",
    "Dire",     "Pale", "Bold",  "Fleet",  "Subtle", "Curious", "Eldest", "Thrifty",
    "Discreet", "Grim", "Swift", "Wise",   "Stout",  "Tall",    "Red",    "Black",
    "Bear",     "Hawk", "Fox",   "Steady", "Quiet",  "Younger", "Strong", "Lucky"};
constexpr List<22> kAluvianParents{
    "Emer", "Ryne", "Eth", "Blod", "Grith", "Est", "Oreks", "Rynd", "Art", "Snorborg", "Hald",
    "Wulf", "Thur", "Ead", "Gar",  "Brand", "Os",  "Hund",  "Leof", "Dun", "Ceol",     "Grim"};
constexpr List<26> kGharundimMaleA{"Sun",  "Tiq",  "Ab",   "Ma'w", "Uz",   "Fadl", "Abd",
                                   "Tash", "Dhar", "Ar",   "Bhra", "Hosh", "Jaw",  "Jib",
                                   "Kal",  "Kay",  "Mud",  "Rif",  "Qur",  "Zah",  "Has",
                                   "Nas",  "Sal",  "Khal", "Qa'l", "Ish"};
constexpr List<23> kGharundimMaleB{"nuj",  "abar", "ham",  "har", "ik",  "mar", "iris", "tal",
                                   "ilal", "ud",   "varn", "aq",  "ril", "al",  "mor",  "ris",
                                   "in",   "akh",  "id",   "im",  "ad",  "sim", "dun"};
constexpr List<25> kGharundimFemaleA{
    "Jaid", "Di'z", "Haj",  "Qays", "Nuh", "Maj",  "Ash", "Shul", "Khay", "Adr", "Af",  "Al", "Day",
    "Had",  "Hav",  "Mash", "Pay",  "Rah", "Tayl", "Ual", "Za",   "Lei",  "Ya",  "Nur", "Ti'"};
constexpr List<22> kGharundimFemaleB{
    "mala", "arafa", "liya", "bah", "naba", "qiya", "rifa", "ima", "la'ida", "aha", "ra",
    "isha", "la",    "iya",  "ala", "ira",  "ina",  "za",   "ama", "ida",    "ana", "alla"};
constexpr List<19> kGharundimPlaces{"Qutuz",   "Zaraf",   "Tuwah",  "Halras", "Thudadh",
                                    "Ruz",     "Juhir",   "Fariq",  "Evv",    "Nishadina",
                                    "Kesh",    "Haddash", "Taal",   "Luq",    "Rakh",
                                    "Bhavarn", "Din",     "Jaluzi", "Qorra"};
constexpr List<38> kGharundimParents{
    "Mauki",   "Yufa",   "Qa'yam", "Yazman", "Bashr",  "Tiqiq",   "Qasid",  "Balthar",
    "Salizim", "Jalaq",  "Janath", "Rashid", "Dariz",  "Dumandi", "Ashud",  "Hadram",
    "Makar",   "Djimin", "Fezesh", "Abbas",  "Aldan",  "Anan",    "Mylos",  "Qumal",
    "Jumadd",  "Tamur",  "Tinun",  "Tulani", "Muyzal", "Laurma",  "Safsan", "Zalanis",
    "Sakim",   "Kazm",   "Zayi",   "Jaffa",  "Kassim", "Tamarek"};
constexpr List<35> kShoSyllables{"xao",  "ban", "li",  "chon", "an",  "zho",  "shou", "hei", "kei",
                                 "lin",  "tai", "ryu", "ken",  "wa",  "ping", "fen",  "hou", "lai",
                                 "chu",  "nin", "ko",  "mi",   "ra",  "yo",   "sai",  "do",  "hua",
                                 "shan", "gan", "tsu", "ma",   "sen", "to",   "pei",  "sho"};
constexpr List<18> kShoFemaleEndings{"ming", "gau", "youh", "ko",  "mi", "na",
                                     "ka",   "hei", "lan",  "li",  "yu", "sen",
                                     "ri",   "ra",  "hana", "lei", "ai", "mei"};
constexpr List<18> kShoMaleEndings{"jhen", "zan", "po",  "jen", "hao", "wei", "shan", "tai", "kei",
                                   "ro",   "ten", "gan", "sho", "dou", "fo",  "ren",  "ji",  "chi"};
constexpr List<27> kShoFamilies{"Ninwa",  "Fenping",   "Shui",        "Jyiigo",  "Chueh", "Houlai",
                                "Tanada", "Mitsuhara", "Ayaname",     "Hoshino", "Zho",   "Lo",
                                "Jin",    "Xun",       "Lu",          "Tsua",    "Hasin", "Kousu",
                                "Kyujo",  "Nawamara",  "Higashiyama", "Daisei",  "Manto", "Sayuji",
                                "Koga",   "Hizuki",    "Tomo"};
constexpr List<40> kViamontianFemale{
    "Lurissa",   "Dinala",   "Sina",    "Eleonora",  "Catlina",    "Marena",    "Annelina",
    "Arialle",   "Aurellia", "Belinda", "Benedetta", "Brizinna",   "Caprice",   "Colista",
    "Elena",     "Elise",    "Eliza",   "Elloisa",   "Fiorella",   "Francesca", "Gallatria",
    "Lacarra",   "Lamorda",  "Lila",    "Luciana",   "Mariabella", "Meerana",   "Melaverre",
    "Mesalina",  "Pia",      "Renata",  "Rufina",    "Saphine",    "Susana",    "Tamara",
    "Valentina", "Vierana",  "Viviana", "Monique",   "Elda"};
constexpr List<40> kViamontianMale{
    "Anton",   "Lorca",    "Daved",    "Darren",   "Lorenzo",  "Carlo",   "Aldoro",    "Alessandro",
    "Andrea",  "Armand",   "Benedino", "Berrando", "Ciriaco",  "Corrado", "Donatello", "Enrico",
    "Ennio",   "Enzo",     "Fabian",   "Felizio",  "Francois", "Gianni",  "Giordonni", "Lucari",
    "Lucio",   "Marcello", "Niccolo",  "Orfeo",    "Otto",     "Piero",   "Ricaldo",   "Romeo",
    "Sandino", "Stuven",   "Tito",     "Turino",   "Vettorio", "Vittore", "Varicci",   "Rylane"};
constexpr List<40> kViamontianFamilies{
    "Silezzi", "Sammel",  "Coppocilla", "Falzohn",  "Roma",     "Luchezzi", "Brasi",
    "Cellini", "Linante", "Malloni",    "Murrio",   "Piatelli", "Vernice",  "Gallo",
    "Osemmi",  "Ribini",  "Montegarre", "Bilcone",  "Fabarin",  "Quios",    "Arlean",
    "Avanthi", "Loschi",  "Fiori",      "Varanese", "Fortiore", "Molanti",  "Brauno",
    "Fluress", "Calmasi", "Strinjelli", "Marinni",  "Ilario",   "Bernarri", "Cenizzi",
    "Dumalia", "Detante", "Mardor",     "Dilazo",   "Sillezi"};
constexpr List<31> kViamontianPlaces{
    "Marden",    "Ricci",  "Cenza",     "Bellenesse", "Lotila", "Belleforte", "Cinghalle",
    "Alduressa", "Ricard", "Loc",       "Furza",      "Maki",   "Lucrezza",   "Soludatis",
    "Terli",     "Spesi",  "Bonachien", "Hergeaux",   "Suinn",  "Corcosi",    "Lamiere",
    "Curena",    "Orza",   "Ressetta",  "Laur",       "Renari", "Vorchass",   "Canamorra",
    "Bressa",    "Lurio",  "Frodenci"};
constexpr List<18> kShadowStems{"Uor",  "Leik", "Vor",  "Ess", "Mor", "Kael", "Syl", "Rhan", "Vey",
                                "Dral", "Iss",  "Thal", "Zev", "Sar", "Ul",   "Ner", "Ves",  "Kur"};
constexpr List<10> kShadowSuffixes{"", "", "ny", "a", "en", "is", "eth", "iyah", "ath", "e"};
constexpr List<13> kShadowEpithetA{"Dark",  "Shadow", "Night", "Void",   "Gloom",  "Dusk", "Black",
                                   "Shade", "Grim",   "Ash",   "Umbral", "Hollow", "Murk"};
constexpr List<16> kShadowEpithetB{"bound", "sworn", "born",   "walker", "veil", "cloak",
                                   "heart", "blade", "weaver", "fall",   "song", "mantle",
                                   "thorn", "wake",  "step",   "fang"};
constexpr List<2> kShadowFamilies{"Kurayami", "Kurasa"};
constexpr List<31> kGearMaleGiven{"Ulm",  "Sor",  "Kor", "Vol",  "Kul",  "Tor",  "Dro",  "Brak",
                                  "Gorm", "Hald", "Jor", "Krel", "Mok",  "Orm",  "Rusk", "Stav",
                                  "Tok",  "Vek",  "Zor", "Bram", "Dorn", "Grel", "Holt", "Kag",
                                  "Lund", "Narv", "Ost", "Rok",  "Tarn", "Vorn", "Aur"};
constexpr List<25> kGearFemaleGiven{
    "Bei", "Loe", "Mila", "Elt", "Ast",  "Bri", "Cela", "Dia", "Eko", "Fen", "Isa", "Kia", "Lio",
    "Nim", "Ora", "Rei",  "Sia", "Tali", "Vey", "Zea",  "Yla", "Ena", "Ilo", "Qia", "Tra"};
constexpr List<21> kGearMaleA{"Brass", "Iron",   "Red",    "Bolt",   "Bronze", "Copper", "Steel",
                              "Tin",   "Gold",   "Silver", "Cog",    "Gear",   "Rivet",  "Lead",
                              "Plate", "Spring", "Anvil",  "Cobalt", "Pewter", "Chain",  "Nickel"};
constexpr List<18> kGearMaleB{"guard",  "strider", "gear",  "hammer", "forge", "fist",
                              "wright", "wheel",   "plate", "shield", "heart", "spring",
                              "cog",    "mantle",  "crank", "maul",   "bolt",  "breaker"};
constexpr List<18> kGearFemaleA{"Flame", "Lightning", "Light", "Steam", "Spark",   "Storm",
                                "Ember", "Frost",     "Arc",   "Fire",  "Thunder", "Blaze",
                                "Glow",  "Sun",       "Star",  "Heat",  "Cinder",  "Bright"};
constexpr List<15> kGearFemaleB{"walker", "born",   "dancer", "rent",   "singer",
                                "heart",  "weaver", "song",   "flare",  "wake",
                                "spire",  "rider",  "caller", "kissed", "veil"};
constexpr List<24> kTumerokMaleA{"Far", "Am", "Mir", "Tag", "Kir", "Quan", "Tah", "Taw",
                                 "Re",  "Ur", "It",  "Kal", "Mak", "Ten",  "Hu",  "Sar",
                                 "Pal", "Ko", "Tum", "Aw",  "Nu",  "Ow",   "Hal", "Mau"};
constexpr List<6> kTumerokMaleVowels{"a", "e", "u", "i", "ua", ""};
constexpr List<14> kTumerokMaleEndings{"nua", "ona", "uri", "awa", "tea", "rea", "tal",
                                       "nah", "ua",  "ahu", "oa",  "ari", "tah", "ura"};
constexpr List<24> kTumerokFemaleA{"No", "Ae", "Ku", "Fa", "Ri", "Ta", "Wa", "Ea",
                                   "Ia", "Mi", "Ha", "Ne", "Te", "Sa", "Ki", "Lu",
                                   "Oa", "Re", "Ma", "Pu", "Hi", "Ko", "Ao", "Ya"};
constexpr List<12> kTumerokFemaleB{"ua", "u",  "ri", "un", "a",  "e",
                                   "i",  "ah", "ia", "na", "uh", "ea"};
constexpr List<27> kLugianMaleA{"Nim", "Arst",  "Riek", "Nam",   "Dro",  "Fren", "Treb",
                                "Lin", "Grak",  "Bor",  "Kor",   "Mag",  "Vor",  "Gol",
                                "Rek", "Hurl",  "Brun", "Tok",   "Durg", "Sket", "Hav",
                                "Urk", "Gonst", "Mok",  "Thrak", "Bev",  "Kurn"};
constexpr List<16> kLugianMaleB{"ias", "uus", "al",  "los", "ak",  "us",  "ok",  "as",
                                "vak", "uk",  "aal", "ost", "orn", "ius", "eld", "ask"};
constexpr List<24> kLugianFemaleA{"Kres", "Tur", "Men",  "Kant", "Mal", "Ghar", "Sor",  "Ven",
                                  "Thul", "Rag", "Bel",  "Drak", "Ost", "Hes",  "Var",  "Tuk",
                                  "Sev",  "Mor", "Krel", "Ilt",  "Zha", "Ner",  "Brak", "Dun"};
constexpr List<15> kLugianFemaleB{"ovous", "ikas", "loth", "eroth", "oth",   "ova", "ika", "ethra",
                                  "isa",   "uun",  "ora",  "alka",  "evous", "ira", "asta"};
constexpr List<20> kEmpyreanMaleA{"Ash", "Har", "Kel", "At",  "Fian", "Til", "Mor",
                                  "Zab", "Ty",  "Eor", "Tar", "Le",   "Bre", "Al",
                                  "Ilo", "Var", "Cor", "Ser", "Thal", "Gael"};
constexpr List<16> kEmpyreanMaleB{"eron",    "lune",  "lin",   "lan",   "he",    "lahan",
                                  "gethais", "ien",   "ragar", "linde", "korin", "arth",
                                  "em",      "andar", "ion",   "edrin"};
constexpr List<17> kEmpyreanFemaleA{"Ad",  "Nal",  "Mal",  "Aer", "Lad", "Daen",
                                    "Ki",  "Mash", "Sher", "Ila", "Ser", "Thal",
                                    "Ely", "Ves",  "Cor",  "Tri", "Dan"};
constexpr List<15> kEmpyreanFemaleB{"ja",  "icana", "ia",   "falle", "ice", "erah", "ara", "al",
                                    "ath", "ienne", "essa", "ine",   "ura", "anna", "eel"};
constexpr List<14> kUndeadA{"Dav", "Aer", "Ger", "Var", "Mor", "Cal", "Ser",
                            "Hal", "Ven", "Ith", "Dor", "El",  "Tav", "Ul"};
constexpr List<12> kUndeadB{"arri", "fenye", "aine",  "enne", "ias",  "orin",
                            "ethe", "avar",  "ielle", "anor", "esse", "uin"};
constexpr List<22> kZuradoStems{"Marrow", "Blood", "Skull",  "Shell",  "Ash",   "Mire",
                                "Dune",   "Sand",  "Black",  "Red",    "Pale",  "Grey",
                                "Iron",   "Swift", "Hollow", "Bitter", "Night", "Dust",
                                "Hive",   "Stone", "Scar",   "Grave"};
constexpr List<11> kZuradoAcidStems{"Acid", "Bile",  "Venom", "Gall", "Blister", "Rot",
                                    "Sour", "Smoke", "Burn",  "Melt", "Green"};
constexpr List<21> kZuradoEndings{"render", "ripper",  "gnasher", "cleaver", "crusher", "stalker",
                                  "digger", "skitter", "maw",     "claw",    "sting",   "burrower",
                                  "eater",  "biter",   "hunter",  "shell",   "jaw",     "pincer",
                                  "taker",  "breaker", "chitter"};
constexpr List<6> kZuradoAcidEndings{"spitter", "spray", "burner", "melter", "drip", "spit"};
constexpr List<13> kZuradoTitles{"Old",  "Pale",   "Black",  "Red",  "Great",   "Silent", "Swift",
                                 "Grim", "Hungry", "Bitter", "Lame", "Scarred", "Twice"};

template <std::size_t N>
sv pick_of(const List<N>& list, NameRng& rng) {
  return list[rng.pick(N)];
}

bool equal_ignoring_case(sv a, sv b) {
  if (a.size() != b.size()) {
    return false;
  }
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) {
      return false;
    }
  }
  return true;
}

std::string aluvian_first(bool male, NameRng& rng) {
  return male ? two(kAluvianMaleA, kAluvianMaleB, rng) : two(kAluvianFemaleA, kAluvianFemaleB, rng);
}

std::string gharundim_first(bool male, NameRng& rng) {
  return male ? two(kGharundimMaleA, kGharundimMaleB, rng)
              : two(kGharundimFemaleA, kGharundimFemaleB, rng);
}

sv viamontian_given(bool male, NameRng& rng) {
  return male ? pick_of(kViamontianMale, rng) : pick_of(kViamontianFemale, rng);
}

std::string shadow(bool male, NameRng& rng) {
  const std::size_t k = rng.pick(10);
  if (k <= 3) {
    const sv stem = pick_of(kShadowStems, rng);
    const sv suffix = pick_of(kShadowSuffixes, rng);
    const std::string epithet = two(kShadowEpithetA, kShadowEpithetB, rng);
    return fmt::format("{}{} {}", stem, suffix, epithet);
  }
  switch (k) {
    case 4: {
      const sv family = kShadowFamilies[rng.next() >> 63];
      return fmt::format("{} {}", family, sho_first(male, rng));
    }
    case 5:
      return fmt::format("{} {} Nerezza", viamontian_given(male, rng), male ? "di" : "du");
    case 6:
      return aluvian(male, rng);
    case 7:
      return gharundim(male, rng);
    case 8:
      return sho(male, rng);
    default:
      return viamontian(male, rng);
  }
}

std::string gearknight(bool male, NameRng& rng) {
  const sv given = male ? pick_of(kGearMaleGiven, rng) : pick_of(kGearFemaleGiven, rng);
  const std::string compound =
      male ? two(kGearMaleA, kGearMaleB, rng) : two(kGearFemaleA, kGearFemaleB, rng);
  return fmt::format("{} {}", given, compound);
}

std::string tumerok(bool male, NameRng& rng) {
  std::string name;
  if (male) {
    name = std::string(pick_of(kTumerokMaleA, rng));
    name += pick_of(kTumerokMaleVowels, rng);
    name += pick_of(kTumerokMaleEndings, rng);
  } else {
    name = two(kTumerokFemaleA, kTumerokFemaleB, rng);
  }
  return rng.pick(100) < 20 ? "Aun " + name : name;
}

std::string lugian(bool male, NameRng& rng) {
  return male ? two(kLugianMaleA, kLugianMaleB, rng) : two(kLugianFemaleA, kLugianFemaleB, rng);
}

std::string empyrean(bool male, NameRng& rng) {
  const sv a = male ? pick_of(kEmpyreanMaleA, rng) : pick_of(kEmpyreanFemaleA, rng);
  const sv b = male ? pick_of(kEmpyreanMaleB, rng) : pick_of(kEmpyreanFemaleB, rng);
  if (rng.pick(100) < 15) {
    return fmt::format("{}'{}", a, b);
  }
  return fmt::format("{}{}", a, b);
}

std::string undead(bool male, NameRng& rng) {
  const std::size_t k = rng.pick(20);
  if (k <= 6) {
    const std::string n = two(kUndeadA, kUndeadB, rng);
    if (rng.pick(100) < 30) {
      return fmt::format("{} {} Mhoire", male ? "Lord" : "Lady", n);
    }
    return fmt::format("{} Mhoire", n);
  }
  if (k <= 10) {
    return fmt::format("Mhoire {}", sho_first(male, rng));
  }
  if (k <= 13) {
    return aluvian_first(male, rng);
  }
  if (k <= 15) {
    return gharundim_first(male, rng);
  }
  if (k <= 17) {
    return sho_first(male, rng);
  }
  return std::string(viamontian_given(male, rng));
}

std::string with_title(std::string name, NameRng& rng) {
  if (rng.pick(100) < 30) {
    return fmt::format("{} {}", pick_of(kZuradoTitles, rng), name);
  }
  return name;
}

std::string zurado(NameRng& rng) {
  std::string name(pick_of(kZuradoStems, rng));
  name += pick_of(kZuradoEndings, rng);
  return with_title(std::move(name), rng);
}

std::string zurado_acid(NameRng& rng) {
  const bool acid_stem = rng.pick(100) < 60;
  std::string name(acid_stem ? pick_of(kZuradoAcidStems, rng) : pick_of(kZuradoStems, rng));
  const bool acid_ending = rng.pick(100) < 50;
  name += acid_ending ? pick_of(kZuradoAcidEndings, rng) : pick_of(kZuradoEndings, rng);
  return with_title(std::move(name), rng);
}

bool is_vowel(char c) {
  return c == 'a' || c == 'e' || c == 'i' || c == 'o' || c == 'u' || c == 'y';
}

bool word_fits(sv raw) {
  std::string word;
  for (char c : raw) {
    if (c >= 'A' && c <= 'Z') {
      word += static_cast<char>(c - 'A' + 'a');
    } else if (c >= 'a' && c <= 'z') {
      word += c;
    }
  }
  for (std::size_t i = 2; i < word.size(); ++i) {
    if (word[i] == word[i - 1] && word[i] == word[i - 2]) {
      return false;
    }
  }
  std::string collapsed;
  for (std::size_t i = 0; i < word.size(); ++i) {
    if (i + 1 < word.size() && word[i + 1] == 'h' &&
        (word[i] == 'c' || word[i] == 'p' || word[i] == 't')) {
      collapsed += 'h';
      ++i;
    } else {
      collapsed += word[i];
    }
  }
  if (collapsed.size() < 4) {
    return true;
  }
  for (std::size_t i = 0; i + 4 <= collapsed.size(); ++i) {
    if (is_vowel(collapsed[i]) && is_vowel(collapsed[i + 1]) && is_vowel(collapsed[i + 2]) &&
        is_vowel(collapsed[i + 3])) {
      return false;
    }
  }
  auto holds_vowel = [&](std::size_t from, std::size_t count) {
    for (std::size_t i = from; i < from + count; ++i) {
      if (is_vowel(collapsed[i])) {
        return true;
      }
    }
    return false;
  };
  if (!holds_vowel(0, 4)) {
    return false;
  }
  if (collapsed.size() > 4) {
    for (std::size_t i = 0; i + 5 <= collapsed.size(); ++i) {
      if (!holds_vowel(i, 5)) {
        return false;
      }
    }
  }
  return true;
}

}  // namespace

std::uint64_t NameRng::next() {
  state_ += 0x9E3779B97F4A7C15ULL;
  std::uint64_t z = state_;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
  return z ^ (z >> 31);
}

std::size_t NameRng::pick(std::size_t n) {
  const unsigned __int128 product =
      static_cast<unsigned __int128>(next()) * static_cast<unsigned __int128>(n);
  return static_cast<std::size_t>(product >> 64);
}

bool NameRng::chance(unsigned percent) {
  return pick(100) < percent;
}

std::string two(std::span<const sv> first, std::span<const sv> second, NameRng& rng) {
  while (true) {
    const sv a = first[rng.pick(first.size())];
    const sv b = second[rng.pick(second.size())];
    if (!equal_ignoring_case(a, b)) {
      return fmt::format("{}{}", a, b);
    }
  }
}

std::string capital(sv syllable) {
  std::string out(syllable);
  if (!out.empty() && out[0] >= 'a' && out[0] <= 'z') {
    out[0] = static_cast<char>(out[0] - 'a' + 'A');
  }
  return out;
}

std::string sho_first(bool male, NameRng& rng) {
  const std::string s1 = capital(pick_of(kShoSyllables, rng));
  const sv s2 = male ? pick_of(kShoMaleEndings, rng) : pick_of(kShoFemaleEndings, rng);
  if (rng.pick(100) >= 25) {
    return fmt::format("{}{}", s1, s2);
  }
  return fmt::format("{}-{}", s1, capital(s2));
}

std::string aluvian(bool male, NameRng& rng) {
  const std::string first = aluvian_first(male, rng);
  const std::size_t p = rng.pick(100);
  if (p < 50) {
    return first;
  }
  if (p < 85) {
    return fmt::format("{} the {}", first, pick_of(kAluvianEpithets, rng));
  }
  return fmt::format("{} {}{}", first, pick_of(kAluvianParents, rng), male ? "sun" : "mad");
}

std::string gharundim(bool male, NameRng& rng) {
  const std::string first = gharundim_first(male, rng);
  switch (rng.pick(3)) {
    case 0:
      return first;
    case 1:
      return fmt::format("{} al-{}", first, pick_of(kGharundimPlaces, rng));
    default:
      return fmt::format("{} {} {}", first, male ? "ibn" : "bint", pick_of(kGharundimParents, rng));
  }
}

std::string sho(bool male, NameRng& rng) {
  std::string family;
  if (rng.pick(100) >= 40) {
    family = capital(pick_of(kShoSyllables, rng));
    family += pick_of(kShoSyllables, rng);
  } else {
    family = std::string(pick_of(kShoFamilies, rng));
  }
  return fmt::format("{} {}", family, sho_first(male, rng));
}

std::string viamontian(bool male, NameRng& rng) {
  const sv given = viamontian_given(male, rng);
  if (rng.pick(100) < 60) {
    return fmt::format("{} {}", given, pick_of(kViamontianFamilies, rng));
  }
  return fmt::format("{} {} {}", given, male ? "di" : "du", pick_of(kViamontianPlaces, rng));
}

std::string draw(int heritage, bool male, NameRng& rng) {
  switch (heritage) {
    case 1:
      return aluvian(male, rng);
    case 2:
      return gharundim(male, rng);
    case 3:
      return sho(male, rng);
    case 4:
      return viamontian(male, rng);
    case 5:
    case 10:
      return shadow(male, rng);
    case 6:
      return gearknight(male, rng);
    case 7:
      return tumerok(male, rng);
    case 8:
      return lugian(male, rng);
    case 9:
      return empyrean(male, rng);
    case 11:
      return undead(male, rng);
    case 13:
      return zurado_acid(rng);
    default:
      return zurado(rng);
  }
}

std::optional<std::string> generate_where(int heritage, int sex, NameRng& rng,
                                          const std::function<bool(sv)>& accept) {
  if (heritage < 1 || heritage > 13) {
    return std::nullopt;
  }
  const bool male = sex == 1 ? true : sex == 2 ? false : rng.chance(50);
  for (int attempt = 0; attempt < 64; ++attempt) {
    std::string name = draw(heritage, male, rng);
    if (is_valid(name) && fits_name_filter(name) && (!accept || accept(name))) {
      return name;
    }
  }
  return std::nullopt;
}

bool is_valid(sv name) {
  for (unsigned char byte : name) {
    if (byte >= 0x80) {
      return false;
    }
  }
  if (!name_length_ok(name)) {
    return false;
  }
  return rules::format_name(name) == name;
}

bool fits_name_filter(sv name) {
  std::size_t start = 0;
  while (start <= name.size()) {
    const std::size_t space = name.find(' ', start);
    const std::size_t end = space == sv::npos ? name.size() : space;
    if (!word_fits(name.substr(start, end - start))) {
      return false;
    }
    if (space == sv::npos) {
      break;
    }
    start = space + 1;
  }
  return true;
}

bool offered(primitives::EraId era, int heritage) {
  if (era == primitives::EraId::Eor) {
    return heritage >= 1 && heritage <= 13;
  }
  return heritage >= 1 && heritage <= 3;
}

}  // namespace ostrel::chargen
