#pragma once
// What the demo databases hold, for the generator and for tests: the own enterprise, the
// subdivisions with their pricing settings, counterparties, operation groups, goods, the
// accounting reports, and the fixed documents whose every line is known. Generated documents
// (beyond the fixed ones) use ids, numbers and counterparties that never clash with these.
//
// Amounts, prices, quantities and percentages are scaled integers: ten-thousandths, as the
// money type holds them (write 1.5_m for 1.5000). kNull / kNullInt stand for NULL.

#include <QtGlobal>

#include <iterator>
#include <limits>
#include <span>

namespace demo {

inline constexpr qint64 kNull = std::numeric_limits<qint64>::min();
inline constexpr int kNullInt = std::numeric_limits<int>::min();
// A SumNDS, SumNDSR or CenRoz left for the generator to derive (see storedSumNds and friends).
inline constexpr qint64 kAuto = std::numeric_limits<qint64>::min() + 1;

namespace literals {
// Exact decimal literal in ten-thousandths: 1.005_m == 10050, 20_m == 200000.
consteval qint64 operator""_m(const char* text)
{
    qint64 value = 0;
    int decimals = -1;
    for (const char* p = text; *p; ++p) {
        if (*p == '\'')
            continue;
        if (*p == '.') {
            decimals = 0;
            continue;
        }
        if (*p < '0' || *p > '9')
            throw "not a plain decimal literal";
        value = value * 10 + (*p - '0');
        if (decimals >= 0)
            ++decimals;
    }
    if (decimals > 4)
        throw "more than four decimals";
    for (int d = decimals < 0 ? 0 : decimals; d < 4; ++d)
        value *= 10;
    return value;
}
} // namespace literals
using namespace literals;

// VAT on a quantity at a net unit price: kolF × price × rate / 100, to 0.01 half up.
constexpr qint64 vatOn(qint64 kolF, qint64 price, qint64 rate)
{
    const __int128 p = static_cast<__int128>(kolF) * price * rate; // scale 10^12, rate in percent
    const __int128 cent = static_cast<__int128>(1'000'000'000'000);
    return static_cast<qint64>((p + cent / 2) / cent) * 100;
}

// VAT contained in a quantity at a gross unit price: kolF × gross × rate / (100 + rate).
constexpr qint64 vatIn(qint64 kolF, qint64 gross, qint64 rate)
{
    const __int128 num = static_cast<__int128>(kolF) * gross * rate;      // scale 10^12
    const __int128 den = (static_cast<__int128>(1'000'000) + rate) * 1'000'000;
    return static_cast<qint64>((num + den / 2) / den) * 100;
}

// ---------------------------------------------------------------- enterprises

// The month of the fixed documents is the month before the reference date's (see
// demo::Options::today). For the date that tests and benchmarks pin, demo::pinnedToday()
// (2026-12-13), it is November 2026:
inline constexpr int kDemoYear = 2026;
inline constexpr int kDemoMonth = 11;
inline constexpr int kDemoDays = 30;

inline constexpr int kOwnEnterpriseId = 1;      // the only row of tbNastrPredpr
inline constexpr int kOwnPayerId = 1;           // its tbPredpr.idPlat is NULL: its own payer
inline constexpr char kOwnUnn[] = "190542189";
inline constexpr char kOwnName[] = "ОАО «Неман-Торг»";
inline constexpr char kOwnStreet[] = "ул. Притыцкого, 62";
inline constexpr char kOwnAddress[] = "Минск, ул. Притыцкого, 62"; // town + ", " + street
inline constexpr char kOwnCountryCode[] = "112";
inline constexpr int kOwnGroup = 1;

struct Country { int id; const char* code; const char* name; };
inline constexpr Country kCountries[] = {
    {1, "112", "Беларусь"}, {2, "643", "Россия"}, {3, "440", "Литва"}, {4, "616", "Польша"},
};

struct Town { int id; const char* name; };
inline constexpr Town kTowns[] = {
    {1, "Минск"}, {2, "Гродно"}, {3, "Брест"}, {4, "Гомель"}, {5, "Витебск"},
    {6, "Могилёв"}, {7, "Лида"}, {8, "Москва"}, {9, "Смоленск"}, {10, "Вильнюс"},
};

// tbGrPredpr; 25, 39, 40 and 41 are the trade subdivisions' groups.
struct EnterpriseGroup { int id; const char* name; };
inline constexpr EnterpriseGroup kEnterpriseGroups[] = {
    {1, "Предприятие"}, {25, "Магазины"}, {39, "Склады"}, {40, "Оптовые базы"}, {41, "Общепит"},
    {50, "Поставщики"}, {51, "Покупатели"}, {52, "Зарубежные партнёры"},
};

// Subdivisions: payer = own enterprise, UNN = own UNN, a branch number of their own.
// Pricing settings: tbOsnNastr flags (kNullInt: no row) and tbPrintNastr Pr_ONds per partner
// kind 1, 2, 3 (kNullInt: no row). The document query reads a missing row as NULL / 0.
struct Subdivision {
    int id;
    const char* name;
    int group;
    int town;
    const char* street;
    int dopUnn;
    int schCenPriobr;
    int srCen;
    int skidOv;
    int onds[3];
};
inline constexpr Subdivision kSubdivisions[] = {
    {11, "Магазин №1 «Центральный»", 25, 1, "пр. Независимости, 18", 2, 0, 1, 0, {0, 0, 1}},
    {12, "Магазин №2 «Заречье»", 25, 2, "ул. Горького, 91", 3, 0, 0, 1, {1, 0, 1}},
    {13, "Склад №1 (оптовый)", 39, 1, "ул. Складская, 4", 4, 1, 0, 0, {1, 1, 0}},
    {14, "Кафе «Встреча»", 41, 3, "ул. Советская, 7", 5, 0, 0, 0, {0, 0, kNullInt}},
    {15, "Оптовая база «Восток»", 40, 4, "ул. Барыкина, 150", 6, 1, 1, 1, {1, 0, 1}},
    {16, "Магазин №3 «Северный»", 25, 5, "пр. Строителей, 22", 7,
     kNullInt, kNullInt, kNullInt, {kNullInt, kNullInt, kNullInt}},
};

// Counterparties. payer == id: its own payer (listed by the counterparty combo); otherwise a
// branch whose payer's name, UNN, contract and country the document lists show.
// Partner kinds (idPriznPartn): 1 resident company, 2 sole trader, 3 non-resident.
// fixtureOnly: used by the fixed documents only, never by generated ones.
struct Counterparty {
    int id;
    int payer;
    const char* name;
    const char* unn;
    int dopUnn;            // kNullInt: NULL
    int town;
    int country;
    int group;
    const char* contract;  // tbPredpr.Dogovor, nullptr: NULL
    int partnerKind;
    int dependentPerson;   // bit flags, kNullInt: NULL
    int residentsOfOffshore;
    int bigCompany;
    const char* street;
    bool fixtureOnly;
};
inline constexpr Counterparty kCounterparties[] = {
    {101, 101, "ООО «Молочный край»", "590011223", kNullInt, 2, 1, 50, "12/25 15.01.2026", 1, 0, 0, 0, "ул. Лидская, 21", false},
    {102, 102, "ОАО «Хлебозавод №2»", "100123456", 1, 1, 1, 50, "Д-7 03.02.2025", 1, 0, 0, 1, "ул. Кальварийская, 40", false},
    {103, 103, "ЧТУП «Овощной двор»", "290456781", 3, 3, 1, 50, "34 10.03.2026", 1, 0, 0, 0, "ул. Пушкинская, 5", false},
    {104, 104, "ИП Ковалёв Андрей Петрович", "490321654", kNullInt, 4, 1, 51, "5 01.06.2026", 2, kNullInt, kNullInt, kNullInt, "ул. Речицкая, 12, кв. 3", true},
    {105, 105, "ООО «Сибирская рыба»", "7714567890", kNullInt, 8, 2, 52, "RU-118 20.04.2026", 3, 0, 0, 1, "ул. Садовая-Черногрязская, 8", false},
    {106, 106, "UAB «Baltic Foods»", "302555777", kNullInt, 10, 3, 52, "LT-05/26 11.05.2026", 3, 0, 1, 0, "Konstitucijos pr. 7", true},
    {107, 107, "ООО «Сладкий мир»", "390987654", kNullInt, 5, 1, 51, "б/н", 1, 0, 0, 0, "ул. Замковая, 3", true},
    {108, 108, "ОАО «Пивоварня Замковая»", "101777888", 2, 1, 1, 50, "П-14/2026 09.09.2025", 1, 0, 0, 1, "ул. Радиальная, 52", false},
    {109, 109, "ОАО «Табачный двор»", "500222333", kNullInt, 2, 1, 50, "45-Т 7.11.2025", 1, 0, 0, 0, "ул. Суворова, 274", true},
    {110, 110, "ЗАО «Торговая сеть Корзинка»", "190777555", 2, 1, 1, 51, "2026/31 02.01.2026", 1, 0, 0, 1, "ул. Тимирязева, 65", false},
    {121, 101, "Филиал ООО «Молочный край» в г. Лида", "590011223", 2, 7, 1, 50, nullptr, 1, 0, 0, 0, "ул. Машерова, 9", false},
    {122, 110, "Магазин №7 ЗАО «Торговая сеть Корзинка»", "190777555", 7, 1, 1, 51, nullptr, 1, 0, 0, 0, "ул. Козлова, 10", false},
    {123, 105, "Филиал ООО «Сибирская рыба» в г. Смоленск", "7714567890", kNullInt, 9, 2, 52, nullptr, 3, 0, 0, 0, "ул. Ленина, 2", false},
};
// The counterparties the generator draws from (the rest are fixture-only).
inline constexpr int kGeneratedCounterparties[] = {101, 102, 103, 105, 108, 110, 121, 122, 123};

// ---------------------------------------------------------------- operations

// tbDeist: top-level actions (names beginning with a digit, except "Служебные операции") and
// their children, named with "Приход" or "Расход".
struct Action { int id; const char* name; int parent; };
inline constexpr Action kActions[] = {
    {1, "1. Поставщики", kNullInt}, {2, "2. Покупатели", kNullInt},
    {3, "3. Внутреннее перемещение", kNullInt}, {4, "4. Списание", kNullInt},
    {5, "Служебные операции", kNullInt},
    {11, "Приход от поставщика", 1}, {12, "Расход: возврат поставщику", 1},
    {21, "Расход покупателю", 2}, {22, "Приход: возврат от покупателя", 2},
    {31, "Расход на подразделение", 3}, {32, "Приход с подразделения", 3},
    {41, "Расход: списание", 4}, {51, "Приход служебный", 5},
};

// tbGrOper with its e-invoice flags; escfNds kNullInt: NULL (the accounting list then takes
// Pr_ONds from the report's retail flag).
struct OperationGroup {
    int id;
    const char* name;
    int action;
    int escfPriznak;
    int escfPriznakBuh;
    int escfNds;
    bool incoming;
};
inline constexpr OperationGroup kOperationGroups[] = {
    {1, "Поступление от поставщика", 11, 1, 1, kNullInt, true},
    {2, "Возврат поставщику", 12, 1, 1, kNullInt, false},
    {3, "Реализация покупателю", 21, 1, 1, kNullInt, false},
    {4, "Возврат от покупателя", 22, 1, 1, kNullInt, true},
    {5, "Перемещение: отпуск", 31, 0, 0, kNullInt, false},
    {6, "Перемещение: поступление", 32, 0, 0, kNullInt, true},
    {7, "Оказание услуг", 21, 1, 1, 1, false},
    {8, "Реализация по розничным ценам", 21, 1, 1, 0, false},
    {9, "Поступление по розничным ценам", 11, 1, 1, 1, true},
    {10, "Списание товара", 41, 0, 0, kNullInt, false},
    {11, "Поступление тары", 11, 0, 1, kNullInt, true},
    {12, "Реализация тары", 21, 1, 0, kNullInt, false},
};

// ---------------------------------------------------------------- goods

struct GoodsGroup { int kodGr; const char* name; };
inline constexpr GoodsGroup kGoodsGroups[] = {
    {10, "Молочные продукты"}, {11, "Хлебобулочные изделия"}, {12, "Овощи и фрукты"},
    {13, "Рыба и морепродукты"}, {14, "Кондитерские изделия"}, {15, "Алкогольные напитки"},
    {16, "Табачные изделия"}, {17, "Продукция общепита"}, {93, "Услуги"}, {99, "Тара и упаковка"},
};

struct GoodsSubgroup { int kodGr; int kodPGr; const char* name; };
inline constexpr GoodsSubgroup kGoodsSubgroups[] = {
    {10, 1, "Молоко и кисломолочные"}, {10, 2, "Сыры"}, {11, 1, "Хлеб"}, {11, 2, "Сдоба"},
    {12, 1, "Овощи"}, {12, 2, "Фрукты"}, {13, 1, "Рыба"}, {14, 1, "Шоколад"}, {14, 2, "Печенье"},
    {15, 1, "Пиво"}, {15, 2, "Вино"}, {16, 1, "Сигареты"}, {17, 1, "Салаты"},
    {17, 2, "Горячие блюда"}, {93, 1, "Транспортные услуги"}, {93, 2, "Погрузочные работы"},
    {99, 1, "Тара возвратная"}, {99, 2, "Упаковка"},
};

// SprVid. Codes of 10 digits, NULL, or the placeholder "<NULL>" that the classifier clears.
// Two kinds of subgroup (12,1) agree in every listed value ("Морковь", NULL); kind (20,1,1)
// has no group row, so the classifier's list leaves it out.
struct GoodsKind { int kodGr; int kodPGr; int kodVid; const char* name; const char* tarnum; };
inline constexpr GoodsKind kGoodsKinds[] = {
    {10, 1, 1, "Молоко", "0401201100"}, {10, 1, 2, "Кефир", "0403905100"},
    {10, 1, 3, "Молоко сырое", "0401209900"}, {10, 2, 1, "Сыр твёрдый", "0406908800"},
    {10, 2, 2, "Сыр плавленый", "0406300000"},
    {11, 1, 1, "Хлеб ржаной", "1905901000"}, {11, 1, 2, "Батон", nullptr},
    {11, 2, 1, "Булочка", "1905909000"},
    {12, 1, 1, "Картофель", "0701909000"}, {12, 1, 2, "Морковь", nullptr},
    {12, 1, 3, "Морковь", nullptr}, {12, 2, 1, "Яблоки", "0808108000"},
    {12, 2, 2, "Бананы", "<NULL>"},
    {13, 1, 1, "Минтай", "0303670000"}, {13, 1, 2, "Сельдь", "<NULL>"},
    {14, 1, 1, "Шоколад", "1806321000"}, {14, 2, 1, "Печенье", nullptr},
    {15, 1, 1, "Пиво", "2203000100"}, {15, 2, 1, "Вино", "2204218000"},
    {16, 1, 1, "Сигареты", "2402209000"},
    {17, 1, 1, "Салаты", nullptr}, {17, 2, 1, "Горячие блюда", nullptr},
    {93, 1, 1, "Доставка", nullptr}, {93, 2, 1, "Погрузка", nullptr},
    {99, 1, 1, "Ящик", "3923100000"}, {99, 2, 1, "Поддон", "4415202000"},
    {99, 2, 2, "Пакет", "3923210000"},
    {20, 1, 1, "Без группы", "9999999999"},
};
inline constexpr int kListedGoodsKinds = 27;  // kinds with their group and subgroup rows
inline constexpr int kPlaceholderTarnums = 2; // kinds whose code is "<NULL>"

// SprTovar. price and nds (percent) are the generator's defaults; nalAkc the excise per unit.
struct GoodsItem {
    int pnt;
    const char* name;
    int kodGr;
    int kodPGr;
    int kodVid;
    const char* barKod;
    const char* priznSyria;
    qint64 kolPor;
    qint64 price;
    qint64 nds;
    qint64 nalAkc;
};
inline constexpr GoodsItem kGoods[] = {
    {1001, "Молоко пастеризованное 3,2% 1 л", 10, 1, 1, "4810268031234", nullptr, kNull, 1.20_m, 10_m, kNull},
    {1002, "Кефир 2,5% 0,5 л", 10, 1, 2, "4810268031241", nullptr, kNull, 0.90_m, 10_m, kNull},
    {1003, "Сыр «Российский» 50%", 10, 2, 1, "4810099003215", nullptr, kNull, 12.00_m, 20_m, kNull},
    {1004, "Сыр плавленый «Дружба» 90 г", 10, 2, 2, "4810099004120", nullptr, kNull, 1.00_m, 20_m, kNull},
    {1005, "Молоко сырое (сырьё)", 10, 1, 3, nullptr, "Сырьё для переработки", kNull, 0.60_m, 10_m, kNull},
    {1101, "Хлеб «Бородинский» 400 г", 11, 1, 1, "4810151001011", nullptr, kNull, 0.95_m, 10_m, kNull},
    {1102, "Батон нарезной 300 г", 11, 1, 2, "4810151002025", nullptr, kNull, 0.70_m, 10_m, kNull},
    {1103, "Булочка «Школьная» 100 г", 11, 2, 1, "4810151003039", nullptr, kNull, 0.40_m, 10_m, kNull},
    {1201, "Картофель продовольственный", 12, 1, 1, nullptr, "Сельхозпродукция", kNull, 0.55_m, 10_m, kNull},
    {1202, "Морковь столовая", 12, 1, 2, nullptr, "Сельхозпродукция", kNull, 0.50_m, 10_m, kNull},
    {1203, "Яблоки «Антоновка»", 12, 2, 1, nullptr, nullptr, kNull, 1.40_m, 10_m, kNull},
    {1204, "Бананы", 12, 2, 2, "4600000012041", nullptr, kNull, 2.10_m, 10_m, kNull},
    {1301, "Минтай мороженый", 13, 1, 1, "4607001770016", nullptr, kNull, 4.50_m, 20_m, kNull},
    {1302, "Сельдь слабосолёная", 13, 1, 2, "4810247000150", nullptr, kNull, 3.80_m, 20_m, kNull},
    {1401, "Шоколад молочный 90 г", 14, 1, 1, "4810064001111", nullptr, kNull, 1.90_m, 20_m, kNull},
    {1402, "Печенье сахарное 400 г", 14, 2, 1, "4810064002224", nullptr, kNull, 1.20_m, 20_m, kNull},
    {1501, "Пиво светлое 4,6% 0,5 л", 15, 1, 1, "4810038003219", nullptr, kNull, 1.80_m, 20_m, 0.45_m},
    {1502, "Вино столовое красное сухое 0,75 л", 15, 2, 1, "4810038004117", nullptr, kNull, 7.50_m, 20_m, 1.20_m},
    {1601, "Сигареты с фильтром (пачка)", 16, 1, 1, "4810175001018", nullptr, kNull, 2.40_m, 20_m, 0.90_m},
    {1701, "Салат «Столичный»", 17, 1, 1, nullptr, nullptr, 10_m, 2.15_m, 20_m, kNull},
    {1702, "Котлета по-киевски", 17, 2, 1, nullptr, nullptr, 4_m, 3.30_m, 20_m, kNull},
    {9301, "Доставка товара автотранспортом", 93, 1, 1, nullptr, nullptr, kNull, 30.00_m, 20_m, kNull},
    {9302, "Погрузочно-разгрузочные работы", 93, 2, 1, nullptr, nullptr, kNull, 20.00_m, 20_m, kNull},
    {9901, "Ящик пластиковый", 99, 1, 1, nullptr, nullptr, kNull, 3.00_m, 20_m, kNull},
    {9902, "Поддон деревянный", 99, 2, 1, nullptr, nullptr, kNull, 8.00_m, 20_m, kNull},
    {9903, "Пакет-майка", 99, 2, 2, "4810000099036", nullptr, kNull, 0.10_m, 20_m, kNull},
};

constexpr const GoodsItem* findGoods(int pnt)
{
    for (const GoodsItem& g : kGoods)
        if (g.pnt == pnt)
            return &g;
    return nullptr;
}

// ---------------------------------------------------------------- accounting reports

// Buh..tbTovOtSh: four reports per subdivision, IdTovOt = subdivision × 10 + variant:
// 0: PrUch 0, socRound 0, no blank code; 1: PrUch 1, socRound 0, "402861";
// 2: PrUch 1, socRound 1, "401850"; 3: PrUch NULL, socRound NULL, "402960".
// qelGetPrUch gives ifnull(PrUch, 0), the list's Pr_SrCen; Pr_ONds is the operation group's
// ESCFNDS, else 0 when qelGetPrUch is 1 and 1 otherwise.
struct ReportVariant { const char* blankCode; int socRound; int prUch; };
inline constexpr ReportVariant kReportVariants[] = {
    {nullptr, 0, 0}, {"402861", 0, 1}, {"401850", 1, 1}, {"402960", kNullInt, kNullInt},
};
constexpr int reportId(int subdivision, int variant) { return subdivision * 10 + variant; }

// ---------------------------------------------------------------- fixed documents

// One document line (DocString or Buh..tbDocTovOt). `rule` names the price rule the line
// reaches under its document's header flags (trade and accounting rules are told apart by the
// document). Accounting lines take KodGr/KodPGr/KodVid and PriznSyria from the goods item.
struct DemoLine {
    const char* rule;
    int pnt;
    int idPrizLog = 7;
    qint64 kolF = 0;
    qint64 cenPriobr = 0;
    qint64 cenO = 0;
    qint64 cenRoz = kAuto;   // kAuto: R(CenO × 1.25 × (1 + NDS/100))
    qint64 nds = 20_m;       // kNull: NULL
    qint64 sumNds = kAuto;   // kAuto: vatOn(KolF, CenO, NDS)
    qint64 sumNdsR = kAuto;  // kAuto: vatIn(KolF, CenRoz, NDS)
    qint64 nacRozn = 0;
    qint64 nalTr = 0;
    qint64 nacObpit = 0;
    qint64 nacOpt = 0;
    qint64 nacPosr = 0;
    qint64 skidPokup = 0;
    qint64 skidOv = 0;
    qint64 kolOv = kNull;
    qint64 usl = 0;
    qint64 nalProd = 0;
    bool perPortion = false; // PrRazl "*" (trade lines; NULL otherwise)
    int prLogBks = 0;
    qint64 nalAkc = kNull;
    int idColor = kNullInt;  // accounting lines only
};

constexpr qint64 roundToCent(qint64 v) { return (v + 50) / 100 * 100; }

// The values the generator stores for the derived columns.
constexpr qint64 storedCenRoz(const DemoLine& l)
{
    if (l.cenRoz != kAuto)
        return l.cenRoz;
    const qint64 nds = l.nds == kNull ? 0 : l.nds;
    const __int128 v = static_cast<__int128>(l.cenO) * 12'500 * (1'000'000 + nds); // scale 10^14
    return static_cast<qint64>(((v + 500'000'000'000) / 1'000'000'000'000) * 100);
}
constexpr qint64 storedSumNds(const DemoLine& l)
{
    if (l.sumNds != kAuto)
        return l.sumNds;
    return l.nds == kNull ? 0 : vatOn(l.kolF, l.cenO, l.nds);
}
constexpr qint64 storedSumNdsR(const DemoLine& l)
{
    if (l.sumNdsR != kAuto)
        return l.sumNdsR;
    return l.nds == kNull ? 0 : vatIn(l.kolF, storedCenRoz(l), l.nds);
}

struct TradeDocument {
    int idDoc;
    int numDoc;
    int vidDoc;            // 1 incoming, 2 outgoing
    int day;               // of the demo month
    int kodSkl;
    int idPredpr;
    int idGrOper;
    const char* seria;
    int numOtch;           // kNullInt: not in a report
    bool printCaption;     // has a PrintCaption row
    const char* blankCode; // in PrintCaption
    int socRound;
    bool offered;          // listed for the whole month while no invoice exists
    std::span<const DemoLine> lines;
    const char* note;
};

struct BuhDocument {
    int idDoc;
    const char* numDocTov;
    int idTipDoc;          // 9 incoming, 10 outgoing
    int day;
    int idTovOt;           // report: subdivision and header flags
    int idPredprPar;
    int idGrOper;
    const char* seria;
    bool offered;
    std::span<const DemoLine> lines;
    const char* note;
};

// Trade: subdivision 11 has Pr_SrCen 1, Pr_SkidOv 0.
inline constexpr DemoLine kTrade1[] = {
    {.rule = "A1", .pnt = 1001, .idPrizLog = 6, .kolF = 100_m, .cenO = 1.20_m, .cenRoz = 1.65_m, .nds = 10_m, .nacRozn = 25_m},
    {.rule = "A1", .pnt = 1501, .idPrizLog = 41, .kolF = 24_m, .cenO = 1.80_m, .cenRoz = 2.59_m, .nacRozn = 20_m, .nalAkc = 0.45_m},
    {.rule = "A2", .pnt = 1003, .idPrizLog = 5, .kolF = 2.5_m, .cenO = 12.00_m, .cenRoz = 16.56_m, .nacRozn = 15_m},
    {.rule = "A2", .pnt = 1101, .idPrizLog = 7, .kolF = 40_m, .cenO = 0.95_m, .cenRoz = 1.25_m, .nds = 10_m, .nacRozn = 20_m},
};
// Subdivision 12: Pr_SrCen 0, Pr_SkidOv 1.
inline constexpr DemoLine kTrade2[] = {
    {.rule = "A1", .pnt = 1002, .idPrizLog = 6, .kolF = 50_m, .cenO = 0.90_m, .nds = 10_m, .kolOv = 2_m},
    {.rule = "A3", .pnt = 1201, .idPrizLog = 7, .kolF = 200_m, .cenO = 0.55_m, .nds = 10_m, .kolOv = 5_m},
    {.rule = "A3", .pnt = 1203, .idPrizLog = 5, .kolF = 30_m, .cenO = 1.40_m, .nds = 10_m},
};
// Subdivision 14: Pr_SrCen 0, Pr_SkidOv 0. The first line: CenO 0.995 × 1.01 = 1.00495 is
// stored as 1.0050 (ties to even) before RoundMoney, so PM is 1.01.
inline constexpr DemoLine kTrade3[] = {
    {.rule = "A4", .pnt = 1203, .idPrizLog = 5, .kolF = 20_m, .cenO = 0.995_m, .nds = 10_m, .nacPosr = 1_m},
    {.rule = "A4", .pnt = 1204, .idPrizLog = 7, .kolF = 15_m, .cenO = 2.10_m, .nds = 10_m, .nacPosr = 5_m},
    {.rule = "A1", .pnt = 1301, .idPrizLog = 41, .kolF = 10_m, .cenO = 4.50_m},
};
// Subdivision 13 with a partner of kind 1: Pr_SchCenPriobr 1, Pr_ONds 1, Pr_SrCen 0. The last
// line sets PriceIncludesVat.
inline constexpr DemoLine kTrade4[] = {
    {.rule = "B1.1", .pnt = 1003, .idPrizLog = 7, .kolF = 5_m, .cenPriobr = 10.00_m, .cenO = 12.00_m, .cenRoz = 16.56_m, .nalTr = 2_m, .nacOpt = 10_m},
    {.rule = "B3.1", .pnt = 9301, .idPrizLog = 7, .kolF = 1_m, .cenPriobr = 40.00_m, .cenO = 50.00_m, .usl = 10_m},
    {.rule = "B2.1", .pnt = 9903, .idPrizLog = 5, .kolF = 100_m, .cenO = 0.10_m},
    {.rule = "B2.2", .pnt = 1002, .idPrizLog = 5, .kolF = 30_m, .cenO = 0.90_m, .nds = 10_m, .nacOpt = 5_m, .skidOv = 1_m, .kolOv = 2_m},
    {.rule = "B2.3", .pnt = 9901, .idPrizLog = 7, .kolF = 10_m, .cenO = 3.00_m},
    {.rule = "B4.1", .pnt = 9302, .idPrizLog = 5, .kolF = 2_m, .cenO = 20.00_m, .usl = 15_m},
    {.rule = "B4.2", .pnt = 9902, .idPrizLog = 6, .kolF = 4_m, .cenO = 8.00_m, .skidPokup = 10_m, .usl = 5_m},
    {.rule = "B4.3", .pnt = 9301, .idPrizLog = 41, .kolF = 1_m, .cenO = 30.00_m, .nacOpt = 10_m, .usl = 10_m},
    {.rule = "B4.4", .pnt = 9302, .idPrizLog = 7, .kolF = 1_m, .cenO = 25.00_m, .usl = 10_m},
    {.rule = "B2.4", .pnt = 1101, .idPrizLog = 7, .kolF = 40_m, .cenO = 0.95_m, .nds = 10_m, .nacOpt = 10_m},
};
// Subdivision 13 with a foreign partner (kind 3): Pr_SchCenPriobr 1, Pr_ONds 0, Pr_SrCen 0.
inline constexpr DemoLine kTrade5[] = {
    {.rule = "B1.2", .pnt = 1003, .idPrizLog = 7, .kolF = 3_m, .cenPriobr = 10.00_m, .cenO = 12.00_m, .cenRoz = 16.56_m},
    {.rule = "B3.2", .pnt = 9301, .idPrizLog = 7, .kolF = 1_m, .cenPriobr = 40.00_m, .cenO = 50.00_m, .cenRoz = 60.00_m, .usl = 10_m},
    {.rule = "B2.5", .pnt = 1201, .idPrizLog = 7, .kolF = 100_m, .cenO = 0.55_m, .cenRoz = 0.80_m, .nds = 10_m, .skidOv = 1_m, .kolOv = 10_m},
    {.rule = "B2.6/5", .pnt = 1701, .idPrizLog = 5, .kolF = 2_m, .cenO = 2.15_m, .nacObpit = 50_m, .perPortion = true},
    {.rule = "B2.6/5-99", .pnt = 9903, .idPrizLog = 5, .kolF = 10_m, .cenO = 0.10_m, .perPortion = true},
    {.rule = "B2.6/6", .pnt = 1702, .idPrizLog = 6, .kolF = 3_m, .cenO = 3.30_m, .nacObpit = 50_m, .perPortion = true},
    {.rule = "B2.6/41-99", .pnt = 9902, .idPrizLog = 41, .kolF = 2_m, .cenO = 8.00_m, .perPortion = true},
    {.rule = "B2.6/other", .pnt = 1701, .idPrizLog = 7, .kolF = 4_m, .cenO = 2.15_m, .nacObpit = 50_m, .perPortion = true},
    {.rule = "B2.10", .pnt = 1203, .idPrizLog = 5, .kolF = 10_m, .cenO = 1.40_m, .nds = 10_m, .nacRozn = 20_m},
    {.rule = "B2.11", .pnt = 1204, .idPrizLog = 7, .kolF = 10_m, .cenO = 2.10_m, .nds = 10_m, .nalProd = 5_m},
    {.rule = "B4.5", .pnt = 1202, .idPrizLog = 7, .kolF = 50_m, .cenO = 0.50_m, .cenRoz = 0.70_m, .nds = 10_m, .usl = 5_m},
    {.rule = "B4.6", .pnt = 1701, .idPrizLog = 5, .kolF = 3_m, .cenO = 2.00_m, .nacObpit = 50_m, .usl = 10_m, .perPortion = true},
    {.rule = "B4.7", .pnt = 9302, .idPrizLog = 5, .kolF = 1_m, .cenO = 20.00_m, .usl = 10_m},
    {.rule = "B4.8", .pnt = 9301, .idPrizLog = 6, .kolF = 1_m, .cenO = 30.00_m, .usl = 10_m},
    {.rule = "B4.9", .pnt = 9301, .idPrizLog = 7, .kolF = 1_m, .cenO = 30.00_m, .usl = 10_m},
};
// Subdivision 12 with a partner of kind 1: Pr_SchCenPriobr 0, Pr_ONds 1, Pr_SrCen 0.
// Rule B1.5 keeps four decimals: 0.333 × (10.00 − 1.67) = 2.7739.
inline constexpr DemoLine kTrade6[] = {
    {.rule = "B1.3", .pnt = 9903, .idPrizLog = 7, .kolF = 200_m, .cenPriobr = 0.08_m, .cenO = 0.10_m},
    {.rule = "B1.4", .pnt = 1301, .idPrizLog = 7, .kolF = 12_m, .cenPriobr = 3.50_m, .cenO = 4.50_m, .nalTr = 3_m, .nacOpt = 5_m, .skidPokup = 2_m},
    {.rule = "B1.5", .pnt = 1003, .idPrizLog = 7, .kolF = 0.333_m, .cenPriobr = 5.00_m, .cenO = 10.00_m, .prLogBks = 1},
    {.rule = "B3.3", .pnt = 9302, .idPrizLog = 7, .kolF = 3_m, .cenPriobr = 15.00_m, .cenO = 20.00_m, .usl = 5_m},
};
// Subdivision 11 with a partner of kind 1: Pr_SchCenPriobr 0, Pr_ONds 0, Pr_SrCen 1 (the
// VAT sum of every line is SumNDSR; idPrizLog 5 has it taken off in the tail).
inline constexpr DemoLine kTrade7[] = {
    {.rule = "B1.6", .pnt = 1004, .idPrizLog = 7, .kolF = 50_m, .cenPriobr = 0.80_m, .cenO = 1.00_m, .cenRoz = 1.38_m},
    {.rule = "B3.4", .pnt = 9301, .idPrizLog = 7, .kolF = 1_m, .cenPriobr = 40.00_m, .cenO = 50.00_m, .cenRoz = 60.00_m, .usl = 10_m},
    {.rule = "B2.7", .pnt = 1002, .idPrizLog = 7, .kolF = 20_m, .cenO = 0.90_m, .cenRoz = 1.24_m, .nds = 10_m, .skidOv = 1_m, .kolOv = 1_m},
    {.rule = "B2.8", .pnt = 1101, .idPrizLog = 6, .kolF = 40_m, .cenO = 0.95_m, .cenRoz = 1.25_m, .nds = 10_m},
    {.rule = "B2.9", .pnt = 1003, .idPrizLog = 7, .kolF = 2_m, .cenO = 12.00_m, .cenRoz = 16.56_m},
    {.rule = "B2.9+tail", .pnt = 1501, .idPrizLog = 5, .kolF = 24_m, .cenO = 1.80_m, .cenRoz = 2.59_m, .nalAkc = 0.45_m},
};
// Subdivision 14, sole trader: Pr_ONds 0, Pr_SrCen 0; a zero quantity in an outgoing document.
inline constexpr DemoLine kTrade8[] = {
    {.rule = "B2.11", .pnt = 1702, .idPrizLog = 7, .kolF = 0, .cenO = 3.30_m, .nacObpit = 50_m},
    {.rule = "B2.11", .pnt = 1103, .idPrizLog = 7, .kolF = 50_m, .cenO = 0.40_m, .nds = 10_m, .nacObpit = 100_m},
};
// A zero quantity in an incoming document (no warning there).
inline constexpr DemoLine kTrade9[] = {
    {.rule = "A4", .pnt = 1103, .idPrizLog = 7, .kolF = 0, .cenO = 0.40_m, .nds = 10_m},
    {.rule = "A4", .pnt = 1102, .idPrizLog = 7, .kolF = 10_m, .cenO = 0.70_m, .nds = 10_m},
};
// Only zero-VAT lines of groups 99 and 93 (and a group-99 line whose rate is NULL).
inline constexpr DemoLine kTrade10[] = {
    {.rule = "B2.3", .pnt = 9901, .idPrizLog = 7, .kolF = 20_m, .cenO = 3.00_m, .nds = 0},
    {.rule = "B4.1", .pnt = 9302, .idPrizLog = 5, .kolF = 1_m, .cenO = 20.00_m, .nds = 0, .usl = 10_m},
    {.rule = "B1.1", .pnt = 9902, .idPrizLog = 7, .kolF = 5_m, .cenPriobr = 6.00_m, .cenO = 8.00_m, .nds = kNull},
};
// Zero-VAT lines of groups 99 and 93 beside a regular line: offered, invoiced without them.
inline constexpr DemoLine kTrade11[] = {
    {.rule = "B2.3", .pnt = 9901, .idPrizLog = 7, .kolF = 10_m, .cenO = 3.00_m, .nds = 0},
    {.rule = "B4.1", .pnt = 9302, .idPrizLog = 5, .kolF = 1_m, .cenO = 20.00_m, .nds = 0, .usl = 10_m},
    {.rule = "B1.4", .pnt = 1102, .idPrizLog = 7, .kolF = 30_m, .cenPriobr = 0.60_m, .cenO = 0.70_m, .nds = 10_m},
};
// Subdivision 15 with a partner of kind 1: Pr_SchCenPriobr 1, Pr_ONds 1, Pr_SrCen 1; excise.
inline constexpr DemoLine kTrade12[] = {
    {.rule = "B1.1", .pnt = 1502, .idPrizLog = 7, .kolF = 12_m, .cenPriobr = 6.00_m, .cenO = 7.50_m, .nacOpt = 10_m, .nalAkc = 1.20_m},
    {.rule = "B2.2+tail", .pnt = 1601, .idPrizLog = 5, .kolF = 100_m, .cenO = 2.40_m, .cenRoz = 3.30_m, .nalAkc = 0.90_m},
};
// Subdivision 16 has no settings rows: every flag NULL / 0, Pr_SrCen NULL.
inline constexpr DemoLine kTrade13[] = {
    {.rule = "B1.6", .pnt = 1401, .idPrizLog = 7, .kolF = 100_m, .cenPriobr = 1.50_m, .cenO = 1.90_m, .cenRoz = 2.60_m},
    {.rule = "B2.11", .pnt = 1402, .idPrizLog = 7, .kolF = 50_m, .cenO = 1.20_m},
};
inline constexpr DemoLine kTrade14[] = {
    {.rule = "B1.6", .pnt = 1004, .idPrizLog = 7, .kolF = 10_m, .cenPriobr = 0.80_m, .cenO = 1.00_m, .cenRoz = 1.38_m},
};
inline constexpr DemoLine kTrade15[] = {
    {.rule = "B1.6", .pnt = 1004, .idPrizLog = 7, .kolF = 20_m, .cenPriobr = 0.80_m, .cenO = 1.00_m, .cenRoz = 1.38_m},
};
inline constexpr DemoLine kTrade16[] = {
    {.rule = "B1.6", .pnt = 1101, .idPrizLog = 7, .kolF = 30_m, .cenPriobr = 0.80_m, .cenO = 0.95_m, .cenRoz = 1.25_m, .nds = 10_m},
};
inline constexpr DemoLine kTrade17[] = {
    {.rule = "B1.4", .pnt = 1102, .idPrizLog = 7, .kolF = 25_m, .cenPriobr = 0.60_m, .cenO = 0.70_m, .nds = 10_m},
};
inline constexpr DemoLine kTrade18[] = {
    {.rule = "A3", .pnt = 1203, .idPrizLog = 7, .kolF = 30_m, .cenO = 1.40_m, .nds = 10_m},
};
inline constexpr DemoLine kTrade19[] = {
    {.rule = "B1.1", .pnt = 1003, .idPrizLog = 7, .kolF = 5_m, .cenPriobr = 10.00_m, .cenO = 12.00_m, .cenRoz = 16.56_m, .nalTr = 2_m, .nacOpt = 10_m},
};
// Subdivision 15 with a foreign branch (kind 3): Pr_SchCenPriobr 1, Pr_ONds 1, Pr_SrCen 1.
inline constexpr DemoLine kTrade20[] = {
    {.rule = "B3.1", .pnt = 9301, .idPrizLog = 7, .kolF = 2_m, .cenPriobr = 45.00_m, .cenO = 55.00_m, .usl = 10_m},
    {.rule = "B4.1+tail", .pnt = 9302, .idPrizLog = 5, .kolF = 1_m, .cenO = 20.00_m, .cenRoz = 24.00_m, .usl = 10_m},
};
// Subdivision 15, incoming: Pr_SrCen 1, Pr_SkidOv 1.
inline constexpr DemoLine kTrade21[] = {
    {.rule = "A1", .pnt = 1001, .idPrizLog = 6, .kolF = 20_m, .cenO = 1.20_m, .cenRoz = 1.65_m, .nds = 10_m, .kolOv = 1_m},
    {.rule = "A2", .pnt = 1401, .idPrizLog = 7, .kolF = 10_m, .cenO = 1.90_m, .cenRoz = 2.60_m},
};

inline constexpr TradeDocument kTradeDocuments[] = {
    {1, 501, 1, 2, 11, 101, 1, "АА", 45, true, "402861", 0, true, kTrade1, "part A with Pr_SrCen"},
    {2, 502, 1, 3, 12, 102, 1, "АА", kNullInt, false, nullptr, 0, true, kTrade2, "part A with Pr_SkidOv"},
    {3, 503, 1, 4, 14, 103, 1, "АБ", kNullInt, true, "401850", 0, true, kTrade3, "part A, neither flag"},
    {4, 504, 2, 5, 13, 101, 3, "ВБ", 47, true, "402960", 0, true, kTrade4, "part B, Pr_SchCenPriobr and Pr_ONds"},
    {5, 505, 2, 6, 13, 105, 3, "ВБ", kNullInt, true, nullptr, 0, true, kTrade5, "part B, foreign buyer, per-portion lines"},
    {6, 506, 2, 9, 12, 102, 3, "ВГ", kNullInt, true, "401850", 0, true, kTrade6, "part B, Pr_ONds only"},
    {7, 507, 2, 10, 11, 110, 8, "ВГ", 46, true, "402861", 1, true, kTrade7, "part B, Pr_SrCen only"},
    {8, 508, 2, 12, 14, 104, 3, nullptr, kNullInt, false, nullptr, 0, true, kTrade8, "zero quantity, outgoing"},
    {9, 509, 1, 12, 14, 104, 4, nullptr, kNullInt, false, nullptr, 0, true, kTrade9, "zero quantity, incoming return"},
    {10, 510, 2, 13, 13, 103, 2, "ЕК", kNullInt, false, nullptr, 0, false, kTrade10, "only zero-VAT lines of groups 99/93"},
    {11, 511, 2, 16, 12, 121, 3, "ЕК", kNullInt, false, nullptr, 0, true, kTrade11, "branch buyer, zero-VAT 99/93 beside a regular line"},
    {12, 12345678, 2, 17, 15, 108, 3, "АА", kNullInt, true, "402861", 0, true, kTrade12, "eight-digit number, excise"},
    {13, 513, 2, 18, 16, 106, 3, nullptr, kNullInt, false, nullptr, 0, true, kTrade13, "subdivision without settings, foreign buyer"},
    {14, 514, 2, 19, 11, 107, 3, "АБ", kNullInt, false, nullptr, 0, true, kTrade14, "contract without a date"},
    {15, 515, 2, 20, 11, 109, 3, "АБ", kNullInt, false, nullptr, 0, true, kTrade15, "contract date of nine characters"},
    {16, 516, 2, 20, 12, 13, 3, "ВГ", kNullInt, false, nullptr, 0, false, kTrade16, "internal: the buyer is a subdivision"},
    {17, 517, 2, 23, 12, 102, 10, "ВГ", kNullInt, false, nullptr, 0, false, kTrade17, "operation group not flagged"},
    {18, 7001, 1, 24, 12, 102, 1, "АА", 48, false, nullptr, 0, true, kTrade18, "pairs with accounting 7001 (kind 9)"},
    {19, 7002, 2, 25, 13, 103, 3, "ВБ", kNullInt, true, "402962", 0, true, kTrade19, "pairs with accounting 7002 (kind 10)"},
    {20, 520, 2, 30, 15, 123, 7, "ЕК", kNullInt, false, nullptr, 0, true, kTrade20, "services, last day of the month"},
    {21, 521, 1, 1, 15, 122, 4, "ЕК", kNullInt, false, nullptr, 0, true, kTrade21, "return, first day of the month"},
};

// Accounting: report 120 is subdivision 12, PrUch 0 → Pr_SrCen 0, Pr_ONds 1; Pr_SkidOv 1.
inline constexpr DemoLine kBuh1[] = {
    {.rule = "A1", .pnt = 1002, .idPrizLog = 6, .kolF = 50_m, .cenO = 0.90_m, .nds = 10_m, .kolOv = 2_m, .idColor = 0},
    {.rule = "A2", .pnt = 1201, .idPrizLog = 7, .kolF = 200_m, .cenO = 0.55_m, .nds = 10_m, .kolOv = 5_m},
};
// Report 140: subdivision 14, Pr_SrCen 0, Pr_SkidOv 0.
inline constexpr DemoLine kBuh2[] = {
    {.rule = "A3", .pnt = 1204, .idPrizLog = 5, .kolF = 15_m, .cenO = 2.10_m, .nds = 10_m, .nacPosr = 5_m},
    {.rule = "A1", .pnt = 1301, .idPrizLog = 41, .kolF = 10_m, .cenO = 4.50_m},
};
// Report 111 (PrUch 1) with an operation group without ESCFNDS: Pr_SrCen 1, Pr_ONds 0.
inline constexpr DemoLine kBuh3[] = {
    {.rule = "A4", .pnt = 1001, .idPrizLog = 6, .kolF = 100_m, .cenO = 1.20_m, .cenRoz = 1.65_m, .nds = 10_m},
    {.rule = "A5", .pnt = 1003, .idPrizLog = 7, .kolF = 2.5_m, .cenO = 12.00_m, .cenRoz = 16.56_m},
};
// Report 112 (PrUch 1) with operation group 9 (ESCFNDS 1): Pr_SrCen 1, Pr_ONds 1.
inline constexpr DemoLine kBuh4[] = {
    {.rule = "A6", .pnt = 1101, .idPrizLog = 6, .kolF = 40_m, .cenO = 0.95_m, .nds = 10_m},
    {.rule = "A6", .pnt = 1003, .idPrizLog = 7, .kolF = 2_m, .cenO = 12.00_m},
};
// Report 130: subdivision 13 (Pr_SchCenPriobr 1), PrUch 0 → Pr_SrCen 0, Pr_ONds 1.
// CenO 1.005 on rule B2.2: idColor 1 cuts PX to 1.00, idColor 0 rounds it to 1.01.
// The last two lines assign PriceIncludesVat: 41 sets it, 7 clears it again.
inline constexpr DemoLine kBuh5[] = {
    {.rule = "B1.1", .pnt = 1003, .idPrizLog = 7, .kolF = 5_m, .cenPriobr = 10.00_m, .cenO = 12.00_m, .nalTr = 2_m, .nacOpt = 10_m, .idColor = 0},
    {.rule = "B3.1", .pnt = 9301, .idPrizLog = 7, .kolF = 1_m, .cenPriobr = 40.00_m, .cenO = 50.00_m, .usl = 10_m},
    {.rule = "B2.1", .pnt = 9903, .idPrizLog = 5, .kolF = 100_m, .cenO = 0.10_m},
    {.rule = "B2.2", .pnt = 1004, .idPrizLog = 5, .kolF = 10_m, .cenO = 1.005_m, .skidOv = 1_m, .kolOv = 0, .idColor = 1},
    {.rule = "B2.2", .pnt = 1004, .idPrizLog = 5, .kolF = 10_m, .cenO = 1.005_m, .idColor = 0},
    {.rule = "B4.1", .pnt = 9302, .idPrizLog = 5, .kolF = 2_m, .cenO = 20.00_m, .usl = 15_m},
    {.rule = "B4.2", .pnt = 9902, .idPrizLog = 6, .kolF = 4_m, .cenO = 8.00_m, .skidPokup = 10_m, .usl = 5_m},
    {.rule = "B4.3", .pnt = 9301, .idPrizLog = 41, .kolF = 1_m, .cenO = 30.00_m, .nacOpt = 10_m, .usl = 10_m},
    {.rule = "B4.4", .pnt = 9302, .idPrizLog = 7, .kolF = 1_m, .cenO = 25.00_m, .usl = 10_m},
    {.rule = "B2.3", .pnt = 9901, .idPrizLog = 41, .kolF = 10_m, .cenO = 3.00_m},
    {.rule = "B2.4", .pnt = 1101, .idPrizLog = 7, .kolF = 40_m, .cenO = 0.95_m, .nds = 10_m, .nacOpt = 10_m},
};
// Report 131: subdivision 13, PrUch 1, socRound 0 → Pr_SchCenPriobr 1, Pr_SrCen 1, Pr_ONds 0.
inline constexpr DemoLine kBuh6[] = {
    {.rule = "B1.2", .pnt = 1003, .idPrizLog = 7, .kolF = 3_m, .cenPriobr = 10.00_m, .cenO = 12.00_m, .cenRoz = 16.56_m},
    {.rule = "B3.2", .pnt = 9301, .idPrizLog = 7, .kolF = 1_m, .cenPriobr = 40.00_m, .cenO = 50.00_m, .cenRoz = 60.00_m, .usl = 10_m},
    {.rule = "B2.5", .pnt = 1201, .idPrizLog = 7, .kolF = 100_m, .cenO = 0.55_m, .cenRoz = 0.80_m, .nds = 10_m, .skidOv = 1_m, .kolOv = 10_m},
    {.rule = "B2.6", .pnt = 1002, .idPrizLog = 7, .kolF = 20_m, .cenO = 0.90_m, .cenRoz = 1.24_m, .nds = 10_m, .skidOv = 1_m, .kolOv = 1_m},
    {.rule = "B2.7", .pnt = 1101, .idPrizLog = 41, .kolF = 40_m, .cenO = 0.95_m, .cenRoz = 1.25_m, .nds = 10_m},
    {.rule = "B2.8", .pnt = 1003, .idPrizLog = 7, .kolF = 2_m, .cenO = 12.00_m, .cenRoz = 16.56_m},
    {.rule = "B2.8+tail", .pnt = 1501, .idPrizLog = 5, .kolF = 24_m, .cenO = 1.80_m, .cenRoz = 2.59_m, .nalAkc = 0.45_m},
    {.rule = "B4.5", .pnt = 1202, .idPrizLog = 7, .kolF = 50_m, .cenO = 0.50_m, .cenRoz = 0.70_m, .nds = 10_m, .usl = 5_m},
    {.rule = "B4.6+tail", .pnt = 9302, .idPrizLog = 5, .kolF = 1_m, .cenO = 20.00_m, .cenRoz = 24.00_m, .usl = 10_m},
    {.rule = "B4.7", .pnt = 9301, .idPrizLog = 6, .kolF = 1_m, .cenO = 30.00_m, .usl = 10_m},
    {.rule = "B4.8", .pnt = 9301, .idPrizLog = 7, .kolF = 1_m, .cenO = 30.00_m, .usl = 10_m},
};
// Report 112: subdivision 11, PrUch 1, socRound 1 → Pr_SchCenPriobr 0, Pr_SrCen 1, Pr_ONds 0.
// Rule B2.9: PS = 11.00, cost = 22.00 + 3.50 = 25.50.
inline constexpr DemoLine kBuh7[] = {
    {.rule = "B2.9", .pnt = 1003, .idPrizLog = 7, .kolF = 2_m, .cenO = 10.000_m, .sumNds = 3.50_m, .nacPosr = 10_m, .idColor = 0},
    {.rule = "B1.6", .pnt = 1004, .idPrizLog = 7, .kolF = 50_m, .cenPriobr = 0.80_m, .cenO = 1.00_m, .cenRoz = 1.38_m},
    {.rule = "B3.4", .pnt = 9301, .idPrizLog = 7, .kolF = 1_m, .cenPriobr = 40.00_m, .cenO = 50.00_m, .cenRoz = 60.00_m, .usl = 10_m},
};
// Report 120: subdivision 12, PrUch 0 → Pr_SchCenPriobr 0, Pr_SrCen 0, Pr_ONds 1.
// A CenPriobr equal to CenO goes to block B2 while usl is 0 and to block B3 otherwise.
inline constexpr DemoLine kBuh8[] = {
    {.rule = "B1.3", .pnt = 9903, .idPrizLog = 7, .kolF = 200_m, .cenPriobr = 0.08_m, .cenO = 0.10_m},
    {.rule = "B1.4", .pnt = 1301, .idPrizLog = 7, .kolF = 12_m, .cenPriobr = 3.50_m, .cenO = 4.50_m, .nalTr = 3_m, .nacOpt = 5_m, .skidPokup = 2_m},
    {.rule = "B1.5", .pnt = 1003, .idPrizLog = 7, .kolF = 0.333_m, .cenPriobr = 5.00_m, .cenO = 10.00_m, .prLogBks = 1},
    {.rule = "B3.3", .pnt = 9302, .idPrizLog = 7, .kolF = 3_m, .cenPriobr = 15.00_m, .cenO = 20.00_m, .usl = 5_m},
    {.rule = "B2.4", .pnt = 1102, .idPrizLog = 7, .kolF = 30_m, .cenPriobr = 0.70_m, .cenO = 0.70_m, .nds = 10_m},
    {.rule = "B3.3", .pnt = 9301, .idPrizLog = 7, .kolF = 1_m, .cenPriobr = 50.00_m, .cenO = 50.00_m, .usl = 10_m},
};
// Report 140 with operation group 8 (ESCFNDS 0): Pr_SrCen 0, Pr_ONds 0. The 41 line sets
// PriceIncludesVat and nothing clears it: totalCost equals totalCostVat.
inline constexpr DemoLine kBuh9[] = {
    {.rule = "B2.10", .pnt = 1203, .idPrizLog = 5, .kolF = 10_m, .cenO = 1.40_m, .nds = 10_m, .nacRozn = 20_m},
    {.rule = "B2.11", .pnt = 1204, .idPrizLog = 41, .kolF = 10_m, .cenO = 2.10_m, .nds = 10_m, .nalProd = 5_m},
    {.rule = "B2.12", .pnt = 1402, .idPrizLog = 7, .kolF = 50_m, .cenO = 1.20_m},
    {.rule = "B4.6", .pnt = 9302, .idPrizLog = 5, .kolF = 1_m, .cenO = 20.00_m, .usl = 10_m},
};
// Report 141: subdivision 14, PrUch 1 → Pr_SrCen 1, Pr_ONds 0; a zero quantity.
inline constexpr DemoLine kBuh10[] = {
    {.rule = "B2.8", .pnt = 1103, .idPrizLog = 7, .kolF = 0, .cenO = 0.40_m, .cenRoz = 0.55_m, .nds = 10_m},
    {.rule = "B2.8", .pnt = 1102, .idPrizLog = 7, .kolF = 10_m, .cenO = 0.70_m, .cenRoz = 0.95_m, .nds = 10_m},
};
inline constexpr DemoLine kBuh11[] = {
    {.rule = "B2.3", .pnt = 9901, .idPrizLog = 7, .kolF = 20_m, .cenO = 3.00_m, .nds = 0},
    {.rule = "B4.1", .pnt = 9302, .idPrizLog = 5, .kolF = 1_m, .cenO = 20.00_m, .nds = 0, .usl = 10_m},
};
inline constexpr DemoLine kBuh12[] = {
    {.rule = "B1.1", .pnt = 1502, .idPrizLog = 7, .kolF = 12_m, .cenPriobr = 6.00_m, .cenO = 7.50_m, .nacOpt = 10_m, .nalAkc = 1.20_m},
};
inline constexpr DemoLine kBuh13[] = {
    {.rule = "B1.4", .pnt = 1401, .idPrizLog = 7, .kolF = 100_m, .cenPriobr = 1.50_m, .cenO = 1.90_m},
};
inline constexpr DemoLine kBuh14[] = {
    {.rule = "A2", .pnt = 1203, .idPrizLog = 7, .kolF = 30_m, .cenO = 1.40_m, .nds = 10_m},
};
inline constexpr DemoLine kBuh15[] = {
    {.rule = "B1.1", .pnt = 1003, .idPrizLog = 7, .kolF = 5_m, .cenPriobr = 10.00_m, .cenO = 12.00_m, .nalTr = 2_m, .nacOpt = 10_m},
};
inline constexpr DemoLine kBuh16[] = {
    {.rule = "B1.4", .pnt = 1401, .idPrizLog = 7, .kolF = 10_m, .cenPriobr = 1.50_m, .cenO = 1.90_m},
};
inline constexpr DemoLine kBuh17[] = {
    {.rule = "A2", .pnt = 1203, .idPrizLog = 7, .kolF = 10_m, .cenO = 1.40_m, .nds = 10_m},
};
// Report 152 with operation group 7 (ESCFNDS 1): Pr_SrCen 1, Pr_ONds 1, no tail correction.
inline constexpr DemoLine kBuh18[] = {
    {.rule = "B3.1", .pnt = 9301, .idPrizLog = 7, .kolF = 2_m, .cenPriobr = 45.00_m, .cenO = 55.00_m, .usl = 10_m},
    {.rule = "B4.1", .pnt = 9302, .idPrizLog = 5, .kolF = 1_m, .cenO = 20.00_m, .usl = 10_m},
};
// Report 153 (PrUch NULL): Pr_SrCen 0, Pr_SkidOv 1.
inline constexpr DemoLine kBuh19[] = {
    {.rule = "A1", .pnt = 1001, .idPrizLog = 6, .kolF = 20_m, .cenO = 1.20_m, .nds = 10_m, .kolOv = 1_m},
};

inline constexpr BuhDocument kBuhDocuments[] = {
    {1, "3001", 9, 2, reportId(12, 0), 101, 1, "АА", true, kBuh1, "part A, Pr_SkidOv"},
    {2, "3002", 9, 3, reportId(14, 0), 103, 1, "АА", true, kBuh2, "part A, no flag"},
    {3, "3003", 9, 4, reportId(11, 1), 102, 1, "АБ", true, kBuh3, "part A, Pr_SrCen without Pr_ONds"},
    {4, "3004", 9, 5, reportId(11, 2), 110, 9, "АБ", true, kBuh4, "part A, Pr_SrCen and Pr_ONds"},
    {5, "3005", 10, 6, reportId(13, 0), 101, 3, "ВБ", true, kBuh5, "part B, Pr_SchCenPriobr and Pr_ONds, idColor"},
    {6, "3006", 10, 9, reportId(13, 1), 102, 3, "ВБ", true, kBuh6, "part B, Pr_SchCenPriobr and Pr_SrCen"},
    {7, "3007", 10, 10, reportId(11, 2), 110, 3, "ВГ", true, kBuh7, "part B, socRound"},
    {8, "3008", 10, 11, reportId(12, 0), 121, 3, "ВГ", true, kBuh8, "part B, Pr_ONds only, CenPriobr = CenO"},
    {9, "3009", 10, 12, reportId(14, 0), 104, 8, nullptr, true, kBuh9, "part B, no flag (ESCFNDS 0)"},
    {10, "3010", 10, 13, reportId(14, 1), 104, 3, nullptr, true, kBuh10, "zero quantity"},
    {11, "3011", 10, 16, reportId(13, 0), 103, 3, "ЕК", false, kBuh11, "only zero-VAT lines of groups 99/93"},
    {12, "С-117", 10, 17, reportId(15, 0), 108, 3, "ЕК", true, kBuh12, "number that is not numeric"},
    {13, "42", 10, 18, reportId(16, 3), 106, 3, nullptr, true, kBuh13, "two-digit number, foreign buyer"},
    {14, "7001", 9, 24, reportId(12, 0), 102, 1, "АА", true, kBuh14, "pairs with trade 7001 (kind 1)"},
    {15, "7002", 10, 25, reportId(13, 0), 103, 3, "ВБ", true, kBuh15, "pairs with trade 7002 (kind 2)"},
    {16, "3016", 10, 26, reportId(11, 0), 101, 12, "ВГ", false, kBuh16, "operation group not flagged for accounting"},
    {17, "3017", 9, 27, reportId(12, 0), 13, 1, "ВГ", false, kBuh17, "internal: the partner is a subdivision"},
    {18, "3018", 10, 30, reportId(15, 2), 123, 7, "ЕК", true, kBuh18, "services, last day of the month"},
    {19, "3019", 9, 1, reportId(15, 3), 122, 4, "ЕК", true, kBuh19, "return, first day of the month"},
};

inline constexpr int kFixedTradeDocuments = static_cast<int>(std::size(kTradeDocuments));
inline constexpr int kFixedBuhDocuments = static_cast<int>(std::size(kBuhDocuments));

// Generated documents: trade IdDoc from kFixedTradeDocuments + 1 with NumDoc 10000 + k,
// accounting IdDoc from kFixedBuhDocuments + 1 with NumDocTov 500000 + k (k from 1): first
// those of the previous month, then, continuing both sequences, those of the current month.
inline constexpr int kGeneratedTradeNumberBase = 10000;
inline constexpr int kGeneratedBuhNumberBase = 500000;

// The current month holds, per side, documents × (today's day of the month) / (days of the
// previous month), rounded down, but at least kDocumentsDatedToday; the last
// kDocumentsDatedToday of them are dated today and offered by the document queries.
inline constexpr int kDocumentsDatedToday = 3;

// An invoice whose writing was interrupted (completed NULL), with its history row: start-up
// deletes the invoice and keeps the history row. Sent by a counterparty, so it never touches
// the own enterprise's numbering or lists; dateTransaction NULL.
inline constexpr int kIncompleteInvoiceSender = 101;
inline constexpr int kIncompleteInvoiceYear = 2026;
inline constexpr qint64 kIncompleteInvoiceNumber = 1000000001;

} // namespace demo
