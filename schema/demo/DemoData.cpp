/*
 * Builds the two demo SQLite files from the built-in schema texts. The trade file gets reference
 * data, fixed and generated trade documents and one incomplete invoice; the accounting file gets
 * report headers and fixed and generated documents. Database wraps one connection and runs whole
 * SQL texts; Insert reuses one prepared statement, binding values in column order and running it
 * once per row. Seeded Random streams drive every generated value, so equal options give equal
 * files, and Calendar spreads the documents over the previous month and the current month up to
 * options.today. createDemoDatabases checks the options, deletes old files, then fills each file
 * inside one transaction.
 */
#include "DemoData.h"

#include "db/sqlite/SqliteExtensions.h"

#include <QByteArray>
#include <QFile>

#include <sqlite3.h>

#include <algorithm>
#include <stdexcept>
#include <string>

// The schema texts are built into this library; a static library must register them itself.
static void initSchemaResources()
{
    // Q_INIT_RESOURCE cannot be used inside a namespace, hence this file-scope wrapper.
    // createDemoDatabases calls it before the first execResource.
    Q_INIT_RESOURCE(schematexts);
}

namespace demo {
namespace {

[[noreturn]] void fail(const std::string& what)
{
    // Every failure in this file is a std::runtime_error carrying this prefix.
    throw std::runtime_error("Демо-база: " + what);
}

// splitmix64: small, fast and the same on every platform.
class Random {
public:
    explicit Random(quint64 seed) : state_(seed) {}

    quint64 next()
    {
        // The state advances by a fixed constant on each call, and two multiply-xorshift rounds
        // mix it into the result.
        quint64 z = (state_ += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }
    // next() modulo n: n must be positive, and the value is 0..n-1. chance(30) is true when
    // below(100) gives 0..29; chance(0) is never true and chance(100) always is.
    int below(int n) { return static_cast<int>(next() % static_cast<quint64>(n)); }
    bool chance(int percent) { return below(100) < percent; }
    template <class T, std::size_t N>
    const T& pick(const T (&items)[N]) { return items[below(static_cast<int>(N))]; }

private:
    quint64 state_;
};

class Database {
public:
    explicit Database(const QString& file) : file_(file.toStdString())
    {
        // READWRITE | CREATE makes the file when it is absent. On failure SQLite may still have
        // allocated a handle: its message is read first, then it is closed.
        const int rc = sqlite3_open_v2(file_.c_str(), &handle_,
                                       SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
        if (rc != SQLITE_OK) {
            const std::string message = handle_ ? sqlite3_errmsg(handle_) : sqlite3_errstr(rc);
            sqlite3_close(handle_);
            handle_ = nullptr;
            fail("не удалось создать файл " + file_ + ": " + message);
        }
        // Registered on the connection before any schema text runs.
        db::sqlite::registerTsqlExtensions(handle_);
        // An in-memory journal and no syncing make the bulk load fast. A file left broken by a
        // failed build is removed by removeDatabaseFile at the start of the next
        // createDemoDatabases.
        exec("PRAGMA journal_mode = MEMORY; PRAGMA synchronous = OFF;", "настройка соединения");
    }
    ~Database()
    {
        if (handle_) {
            // After an exception between BEGIN and COMMIT this rolls back the open transaction
            // before closing.
            sqlite3_exec(handle_, "ROLLBACK", nullptr, nullptr, nullptr); // no-op after COMMIT
            sqlite3_close(handle_);
        }
    }
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    sqlite3* handle() const { return handle_; }

    // sqlite3_exec runs each statement of the text in turn, so a whole schema file goes in one
    // call. The first failure stops it, and its message, or the connection's, is thrown with the
    // file name and `what`.
    void exec(const char* sql, const std::string& what)
    {
        char* error = nullptr;
        if (sqlite3_exec(handle_, sql, nullptr, nullptr, &error) != SQLITE_OK) {
            const std::string message = error ? error : sqlite3_errmsg(handle_);
            sqlite3_free(error);
            fail(file_ + ", " + what + ": " + message);
        }
    }

    // A QByteArray's data ends in a NUL, so constData serves as the C string that exec needs.
    void execResource(const QString& path)
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            fail("нет текста схемы " + path.toStdString());
        const QByteArray text = file.readAll();
        exec(text.constData(), path.toStdString());
    }

    // Unlike the destructor, close reports failure, such as a statement not yet finalized. Every
    // Insert must be destroyed first, which the scoped blocks and functions in createDemoDatabases
    // ensure.
    void close()
    {
        if (sqlite3_close(handle_) != SQLITE_OK)
            fail("не удалось закрыть " + file_ + ": " + sqlite3_errmsg(handle_));
        handle_ = nullptr;
    }

private:
    std::string file_;
    sqlite3* handle_ = nullptr;
};

// One prepared INSERT, bound by position and run once per row.
class Insert {
public:
    Insert(Database& db, const char* sql) : db_(db), sql_(sql)
    {
        // Length -1 makes SQLite read the SQL up to its NUL. sql_ keeps the pointer for error
        // messages, so the text must outlive the Insert.
        if (sqlite3_prepare_v2(db.handle(), sql, -1, &stmt_, nullptr) != SQLITE_OK)
            fail(std::string("ошибка в запросе ") + sql + ": " + sqlite3_errmsg(db.handle()));
    }
    ~Insert() { sqlite3_finalize(stmt_); }
    Insert(const Insert&) = delete;
    Insert& operator=(const Insert&) = delete;

    // Each binder takes the next 1-based parameter position and returns *this, so one row is a
    // chain of binders in column order ending in run(). check throws on a refused bind.
    Insert& null() { check(sqlite3_bind_null(stmt_, ++index_)); return *this; }
    Insert& integer(qint64 v) { check(sqlite3_bind_int64(stmt_, ++index_, v)); return *this; }
    // kNullInt binds NULL.
    Insert& optInt(int v) { return v == kNullInt ? null() : integer(v); }
    // A scaled amount; whole values go in as integers, as SQL Server would give them back.
    Insert& amount(qint64 v)
    {
        // Amounts are scaled by 10^4. kNull binds NULL, 30000 binds the integer 3, and 12500 binds
        // the double 1.25.
        if (v == kNull)
            return null();
        if (v % 10000 == 0)
            return integer(v / 10000);
        check(sqlite3_bind_double(stmt_, ++index_, static_cast<double>(v) / 10000.0));
        return *this;
    }
    // Static UTF-8 text; nullptr binds NULL.
    Insert& text(const char* s)
    {
        if (!s)
            return null();
        // SQLITE_STATIC keeps only the pointer, so the text must outlive run(); the static tables'
        // strings do.
        check(sqlite3_bind_text(stmt_, ++index_, s, -1, SQLITE_STATIC));
        return *this;
    }
    Insert& text(const QByteArray& s)
    {
        // SQLITE_TRANSIENT makes SQLite copy the bytes, so temporaries such as dateText's result
        // are fine here.
        check(sqlite3_bind_text(stmt_, ++index_, s.constData(), static_cast<int>(s.size()),
                                SQLITE_TRANSIENT));
        return *this;
    }

    void run()
    {
        // An INSERT must finish in one step. Reset, cleared bindings and index_ back to 0 let the
        // next row start at parameter 1 with nothing left over.
        if (sqlite3_step(stmt_) != SQLITE_DONE)
            fail(std::string("ошибка вставки (") + sql_ + "): " + sqlite3_errmsg(db_.handle()));
        sqlite3_reset(stmt_);
        sqlite3_clear_bindings(stmt_);
        index_ = 0;
    }

private:
    void check(int rc)
    {
        if (rc != SQLITE_OK)
            fail(std::string("ошибка параметра (") + sql_ + "): " + sqlite3_errstr(rc));
    }

    Database& db_;
    const char* sql_;
    sqlite3_stmt* stmt_ = nullptr;
    int index_ = 0;
};

QByteArray dateText(const QDate& date)
{
    // Dates are stored as text at midnight, in year-month-day order.
    return date.toString(QStringLiteral("yyyy-MM-dd 00:00:00")).toLatin1();
}

// The two months of the demo: the previous one, full, holds the fixed documents and
// `documents` per side; the current one holds more generated documents up to `today`, the
// last few of each side dated `today` itself.
struct Calendar {
    QDate previousStart;
    int previousDays;
    QDate today;
    int currentDocuments;

    // previousStart is the first day of the month before today's; addMonths carries January back
    // into the previous year. currentDocuments scales documents by today's day over the previous
    // month's length, with at least kDocumentsDatedToday. For example, 100 documents, day 10 and a
    // 31-day previous month give 1000 / 31 = 32.
    explicit Calendar(const Options& o)
        : previousStart(QDate(o.today.year(), o.today.month(), 1).addMonths(-1)),
          previousDays(previousStart.daysInMonth()), today(o.today),
          currentDocuments(std::max(kDocumentsDatedToday,
                                    static_cast<int>(static_cast<qint64>(o.documents) * o.today.day() / previousDays)))
    {
    }
    // A fixed document's day, within a shorter month its last day.
    QDate previous(int day) const { return previousStart.addDays(std::min(day, previousDays) - 1); }
    // The k-th of n generated documents of the previous month, spread over its days.
    QDate previousSpread(int k, int n) const
    {
        // Days 1 + (k-1)·days/n. For n = 10 in a 30-day month that is days 1, 4, 7 … 28. n must be
        // positive; the callers' loops run only when it is.
        return previous(1 + static_cast<int>(static_cast<qint64>(k - 1) * previousDays / n));
    }
    // The k-th generated document of the current month: spread over its days up to today,
    // the last kDocumentsDatedToday dated today.
    QDate current(int k) const
    {
        // When spread is 0, every k takes the first branch, so there is no division by zero. With
        // spread 10 on day 15, k = 1 gives day 1 and k = 10 gives 1 + 9·15/10 = 14; no day passes
        // today.
        const int spread = currentDocuments - kDocumentsDatedToday;
        if (k > spread)
            return today;
        const int day = 1 + static_cast<int>(static_cast<qint64>(k - 1) * today.day() / spread);
        return QDate(today.year(), today.month(), day);
    }
    // Uses the same test as current(): true exactly for the k that current() dates today.
    bool datedToday(int k) const { return k > currentDocuments - kDocumentsDatedToday; }
};

void removeDatabaseFile(const QString& file)
{
    // SQLite's side files go too, so no journal or WAL left by an earlier file is paired with the
    // new one. A file that exists but cannot be removed stops the build.
    for (const char* suffix : {"", "-journal", "-wal", "-shm"}) {
        const QString name = file + QLatin1String(suffix);
        if (QFile::exists(name) && !QFile::remove(name))
            fail("не удалось удалить " + name.toStdString());
    }
}

// ---------------------------------------------------------------- generated lines

qint64 percentOf(qint64 amount, int percent) { return amount * percent / 100; }

// R(CenO × (1 + markup/100) × (1 + rate/100)), the retail price.
qint64 retailPrice(qint64 cenO, qint64 markup, qint64 rate)
{
    // cenO is at scale 10^4, and the markup and rate percents are also at 10^4, so 1'000'000
    // stands for 100 %. The product is at scale 10^16, and __int128 holds it past the 64-bit
    // range. Example: 10.00 with 20 % and 20 % gives 1.44·10^17, 1440 cents once rounded, returned
    // as 144000 (14.40).
    const __int128 v = static_cast<__int128>(cenO) * (1'000'000 + markup) * (1'000'000 + rate);
    const __int128 cent = static_cast<__int128>(100'000'000'000'000); // 0.01 at scale 10^16
    return static_cast<qint64>((v + cent / 2) / cent) * 100;
}

const GoodsItem& pickGoods(Random& rng, bool catering)
{
    // Catering dishes only in the cafe; services and packaging less often than goods.
    static constexpr int kRegular[] = {1001, 1002, 1003, 1004, 1005, 1101, 1102, 1103, 1201,
                                       1202, 1203, 1204, 1301, 1302, 1401, 1402, 1501, 1502,
                                       1601};
    static constexpr int kExtra[] = {9301, 9302, 9901, 9902, 9903};
    static constexpr int kDishes[] = {1701, 1702};
    int pnt;
    // In the cafe, r < 30 picks a dish, 30..84 a regular item and 85..99 an extra. Elsewhere 85 %
    // are regular and 15 % extra. findGoods is dereferenced, so every listed PNT must be present.
    const int r = rng.below(100);
    if (catering && r < 30)
        pnt = rng.pick(kDishes);
    else if (r < 85)
        pnt = rng.pick(kRegular);
    else
        pnt = rng.pick(kExtra);
    return *findGoods(pnt);
}

DemoLine generateLine(Random& rng, bool catering)
{
    const GoodsItem& item = pickGoods(rng, catering);
    DemoLine l{.rule = nullptr, .pnt = item.pnt};

    l.nds = item.nds;
    // VAT keeps the goods' rate except for groups 99 (half the time) and 93 (30 %), which may get
    // zero VAT. listedLine redraws those zero-VAT lines.
    if (item.kodGr == 99 && rng.chance(50))
        l.nds = 0;
    if (item.kodGr == 93 && rng.chance(30))
        l.nds = 0;

    const int kind = rng.below(100);
    // idPrizLog is 7 for 50 % of lines, 5 for 25 %, 6 for 15 % and 41 for 10 %.
    l.idPrizLog = kind < 50 ? 7 : kind < 75 ? 5 : kind < 90 ? 6 : 41;

    if (item.kodGr == 93) {
        // Quantities are at scale 10^4. Group 93 takes 1..3 whole units; the rest take 1..60, in
        // 20 % of cases plus 0.125, 0.25, 0.5 or 0.75.
        l.kolF = (1 + rng.below(3)) * 10000;
    } else {
        static constexpr qint64 kFractions[] = {1250, 2500, 5000, 7500};
        l.kolF = (1 + rng.below(60)) * 10000;
        if (rng.chance(20))
            l.kolF += rng.pick(kFractions);
    }

    // The base price is 90..110 % of the list price, truncated by percentOf, then rounded to the
    // cent.
    l.cenO = roundToCent(percentOf(item.price, 90 + rng.below(21)));
    l.nacRozn = (15 + rng.below(16)) * 10000;
    l.cenRoz = retailPrice(l.cenO, l.nacRozn, l.nds);
    const int purchase = rng.below(100);
    // The purchase price is 0 for half the lines, 85 % of CenO for 45 % and equal to CenO for 5 %.
    l.cenPriobr = purchase < 50 ? 0 : purchase < 95 ? roundToCent(percentOf(l.cenO, 85)) : l.cenO;

    if (item.kodGr == 93)
        l.usl = (rng.chance(50) ? 10 : 15) * 10000;
    if (rng.chance(30))
        l.nalTr = (1 + rng.below(3)) * 10000;
    if (rng.chance(40))
        l.nacOpt = (5 + rng.below(11)) * 10000;
    if (rng.chance(20))
        l.skidPokup = (1 + rng.below(5)) * 10000;
    if (rng.chance(20))
        l.nacPosr = (2 + rng.below(7)) * 10000;
    if (catering)
        l.nacObpit = (50 + rng.below(51)) * 10000;
    if (rng.chance(15))
        l.nalProd = 5 * 10000;
    if (rng.chance(10)) {
        l.skidOv = 1 * 10000;
        // Quantity divided by 50, with the fourth decimal dropped and at least 0.001. kolF 11250
        // (1.125) gives 225, cut to 220 (0.022).
        l.kolOv = std::max<qint64>(10, l.kolF / 50 / 10 * 10); // 2 %, three decimals
    }
    l.perPortion = catering && item.kolPor != kNull;
    if (rng.chance(10))
        l.prLogBks = 1;
    l.nalAkc = item.nalAkc;

    const int color = rng.below(100);
    // idColor is 1 for 10 % of lines, NULL for 30 % and 0 for 60 %.
    l.idColor = color < 10 ? 1 : color < 40 ? kNullInt : 0;
    return l;
}

// A line the document queries count: not a zero-VAT line of groups 99 and 93.
DemoLine listedLine(Random& rng, bool catering)
{
    // Redraws a whole line until it passes the test. Each try consumes the stream, so later values
    // shift with the number of tries.
    for (;;) {
        DemoLine l = generateLine(rng, catering);
        const int kodGr = findGoods(l.pnt)->kodGr;
        if (!((kodGr == 99 || kodGr == 93) && l.nds == 0))
            return l;
    }
}

int generatedLineCount(Random& rng, int average)
{
    // Uniform over 1..2·average-1, so the mean is `average`: 3 gives 1..5. An average of 1 or less
    // always gives 1.
    return average <= 1 ? 1 : 1 + rng.below(2 * average - 1);
}

// ---------------------------------------------------------------- trade database

void insertReferenceData(Database& db)
{
    {
        // Each block owns its Insert, so every statement is finalized before the next table and
        // before Database::close.
        Insert q(db, "INSERT INTO tbCountry(idCountry, KodCountry, nameCountry) VALUES (?,?,?)");
        for (const Country& c : kCountries)
            q.integer(c.id).text(c.code).text(c.name).run();
    }
    {
        Insert q(db, "INSERT INTO tbTown(idTown, nameTown) VALUES (?,?)");
        for (const Town& t : kTowns)
            q.integer(t.id).text(t.name).run();
    }
    {
        Insert q(db, "INSERT INTO tbGrPredpr(idGrPredpr, nameGrPredpr) VALUES (?,?)");
        for (const EnterpriseGroup& g : kEnterpriseGroups)
            q.integer(g.id).text(g.name).run();
    }
    {
        Insert q(db, "INSERT INTO tbPredpr(idPredpr, idPlat, UNN, dopUNN, namePredpr, StHoFl, idTown,"
                     " idCountry, idGrPredpr, Dogovor, idPriznPartn, dependentPerson,"
                     " residentsOfOffshore, bigCompany) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?)");
        // The own enterprise's row comes first, with fixed flags. Each subdivision then refers to
        // it through idPlat and shares its UNN, telling itself apart by dopUNN.
        q.integer(kOwnEnterpriseId).null().text(kOwnUnn).null().text(kOwnName).text(kOwnStreet)
            .integer(1).integer(1).integer(kOwnGroup).null().integer(1)
            .integer(0).integer(0).integer(1).run();
        for (const Subdivision& s : kSubdivisions)
            q.integer(s.id).integer(kOwnEnterpriseId).text(kOwnUnn).integer(s.dopUnn).text(s.name)
                .text(s.street).integer(s.town).integer(1).integer(s.group).null().null()
                .integer(0).integer(0).null().run();
        for (const Counterparty& c : kCounterparties)
            q.integer(c.id).integer(c.payer).text(c.unn).optInt(c.dopUnn).text(c.name)
                .text(c.street).integer(c.town).integer(c.country).integer(c.group).text(c.contract)
                .integer(c.partnerKind).optInt(c.dependentPerson).optInt(c.residentsOfOffshore)
                .optInt(c.bigCompany).run();
    }
    db.exec("INSERT INTO tbNastrPredpr(idPredpr) VALUES (1)", "собственное предприятие");
    {
        Insert q(db, "INSERT INTO tbOsnNastr(idPredpr, NameFieldN, TypeFieldN) VALUES (?,?,?)");
        for (const Subdivision& s : kSubdivisions) {
            // A setting row is written only for flags that are not kNullInt, so an unset flag has
            // no row at all.
            const std::pair<const char*, int> flags[] = {
                {"Pr_SchCenPriobr", s.schCenPriobr}, {"Pr_SrCen", s.srCen}, {"Pr_SkidOv", s.skidOv}};
            for (const auto& [name, value] : flags)
                if (value != kNullInt)
                    q.integer(s.id).text(name).integer(value).run();
        }
    }
    {
        Insert q(db, "INSERT INTO tbPrintNastr(idPredpr, NameFieldP, idPriznPartn, TypeFieldP)"
                     " VALUES (?,?,?,?)");
        // Print kinds 1..3 read onds[0..2]; kNullInt entries get no row.
        for (const Subdivision& s : kSubdivisions)
            for (int kind = 1; kind <= 3; ++kind)
                if (s.onds[kind - 1] != kNullInt)
                    q.integer(s.id).text("Pr_ONds").integer(kind).integer(s.onds[kind - 1]).run();
    }
    {
        Insert q(db, "INSERT INTO tbDeist(idNameDeist, NameDeist, idDeistPar) VALUES (?,?,?)");
        for (const Action& a : kActions)
            q.integer(a.id).text(a.name).optInt(a.parent).run();
    }
    {
        Insert q(db, "INSERT INTO tbGrOper(idGrOper, NameGrOper, idNameDeist, ESCFPriznak,"
                     " ESCFPriznakBuh, ESCFNDS) VALUES (?,?,?,?,?,?)");
        for (const OperationGroup& g : kOperationGroups)
            q.integer(g.id).text(g.name).integer(g.action).integer(g.escfPriznak)
                .integer(g.escfPriznakBuh).optInt(g.escfNds).run();
    }
    {
        Insert q(db, "INSERT INTO SprGrup(KodGr, NameGr) VALUES (?,?)");
        for (const GoodsGroup& g : kGoodsGroups)
            q.integer(g.kodGr).text(g.name).run();
    }
    {
        Insert q(db, "INSERT INTO SprPGrup(KodGr, KodPGr, NamePGr) VALUES (?,?,?)");
        for (const GoodsSubgroup& g : kGoodsSubgroups)
            q.integer(g.kodGr).integer(g.kodPGr).text(g.name).run();
    }
    {
        Insert q(db, "INSERT INTO SprVid(KodGr, KodPGr, KodVid, NameVid, Tarnum) VALUES (?,?,?,?,?)");
        for (const GoodsKind& k : kGoodsKinds)
            q.integer(k.kodGr).integer(k.kodPGr).integer(k.kodVid).text(k.name).text(k.tarnum).run();
    }
    {
        Insert q(db, "INSERT INTO SprTovar(PNT, NameTov, KodGr, KodPGr, KodVid, BarKod, PriznSyria,"
                     " KolPor) VALUES (?,?,?,?,?,?,?,?)");
        for (const GoodsItem& g : kGoods)
            q.integer(g.pnt).text(g.name).integer(g.kodGr).integer(g.kodPGr).integer(g.kodVid)
                .text(g.barKod).text(g.priznSyria).amount(g.kolPor).run();
    }
}

struct TradeInserts {
    // Three statements prepared once and reused for every fixed and generated document of the
    // trade file.
    explicit TradeInserts(Database& db)
        : caption(db, "INSERT INTO DocCaption(IdDoc, NumDoc, Seria, VidDoc, DateDoc, KodSkl,"
                      " IdPredpr, idGrOper, NumOtch) VALUES (?,?,?,?,?,?,?,?,?)"),
          print(db, "INSERT INTO PrintCaption(idDoc, blankCode, socRound) VALUES (?,?,?)"),
          line(db, "INSERT INTO DocString(IdDoc, PNT, idPrizLog, NameVidTov, CenPriobr, CenO, CenRoz,"
                   " KolF, NDS, SumNDS, SumNDSR, NacRozn, NalTr, NacObpit, NacOpt, NacPosr,"
                   " SkidPokup, SkidOv, KolOv, usl, NalProd, PrRazl, PrLogBKS, NalAkc)"
                   " VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)")
    {
    }

    void addLine(int idDoc, const DemoLine& l)
    {
        // NameVidTov takes the goods name. CenRoz, SumNDS and SumNDSR come from the stored*
        // helpers, not straight from the line. PrRazl is "*" for per-portion lines and NULL
        // otherwise.
        line.integer(idDoc).integer(l.pnt).integer(l.idPrizLog).text(findGoods(l.pnt)->name)
            .amount(l.cenPriobr).amount(l.cenO).amount(storedCenRoz(l)).amount(l.kolF)
            .amount(l.nds).amount(storedSumNds(l)).amount(storedSumNdsR(l)).amount(l.nacRozn)
            .amount(l.nalTr).amount(l.nacObpit).amount(l.nacOpt).amount(l.nacPosr)
            .amount(l.skidPokup).amount(l.skidOv).amount(l.kolOv).amount(l.usl).amount(l.nalProd)
            .text(l.perPortion ? "*" : nullptr).integer(l.prLogBks).amount(l.nalAkc).run();
    }

    Insert caption;
    Insert print;
    Insert line;
};

int otherSubdivision(Random& rng, int subdivision)
{
    // Draws until the id differs from `subdivision`, so kSubdivisions needs at least two different
    // ids for this to return.
    for (;;) {
        const int id = rng.pick(kSubdivisions).id;
        if (id != subdivision)
            return id;
    }
}

// Repeated entries weight the pick: group 1 is 4 of 7 incoming draws and group 3 is 5 of 10
// outgoing.
constexpr int kIncomingGroups[] = {1, 1, 1, 1, 4, 9, 11};
constexpr int kOutgoingGroups[] = {3, 3, 3, 3, 3, 2, 7, 8, 12, 10};
constexpr const char* kSeries[] = {"АА", "АБ", "ВБ", "ВГ", "ЕК", nullptr};
constexpr const char* kBlankCodes[] = {nullptr, nullptr, "402861", "401850", "402960", "402862", "401951"};

// One generated trade document. `listed`: one the document queries offer (an outside
// counterparty, an operation group flagged for invoices, a line that counts).
void insertGeneratedTrade(TradeInserts& ins, const Options& options, Random& rng, int idDoc, int numDoc,
                          const QDate& date, int reportBase, bool listed)
{
    // vidDoc 1 (30 %) takes incoming groups and 2 the outgoing ones. Between subdivisions, groups
    // 6 and 5 are used instead.
    const int vidDoc = rng.chance(30) ? 1 : 2;
    const Subdivision& sub = rng.pick(kSubdivisions);
    const bool internal = rng.chance(5);
    int partner = internal ? otherSubdivision(rng, sub.id) : rng.pick(kGeneratedCounterparties);
    int group = internal ? (vidDoc == 1 ? 6 : 5)
                         : (vidDoc == 1 ? rng.pick(kIncomingGroups) : rng.pick(kOutgoingGroups));
    // A listed document drops the inner partner for an outside one and takes group 1 or 3. The
    // earlier draws still happen, so the stream advances the same way as for an unlisted document.
    if (listed) {
        if (internal)
            partner = rng.pick(kGeneratedCounterparties);
        group = vidDoc == 1 ? 1 : 3;
    }
    const char* seria = rng.pick(kSeries);
    // Reports are weekly within the month: days 1..7 give reportBase, 8..14 give reportBase+1, and
    // day 15 with base 40 gives 42. 70 % of documents have no report.
    const int numOtch = rng.chance(30) ? reportBase + (date.day() - 1) / 7 : kNullInt;
    ins.caption.integer(idDoc).integer(numDoc).text(seria).integer(vidDoc)
        .text(dateText(date)).integer(sub.id).integer(partner).integer(group).optInt(numOtch).run();
    // 80 % of documents get a print row, whose blank code may be NULL.
    if (rng.chance(80))
        ins.print.integer(idDoc).text(rng.pick(kBlankCodes)).integer(rng.below(2)).run();
    // Cafe lines, with dishes and NacObpit, belong to subdivisions of group 41.
    const bool catering = sub.group == 41;
    const int lines = generatedLineCount(rng, options.linesPerDocument);
    // Only the first line of a listed document is forced to count; the others are drawn freely.
    for (int i = 0; i < lines; ++i)
        ins.addLine(idDoc, listed && i == 0 ? listedLine(rng, catering) : generateLine(rng, catering));
}

void insertTradeDocuments(Database& db, const Options& options, const Calendar& calendar)
{
    TradeInserts ins(db);
    // Fixed documents are dated in the previous month, and a day past its end falls on its last
    // day.
    for (const TradeDocument& d : kTradeDocuments) {
        ins.caption.integer(d.idDoc).integer(d.numDoc).text(d.seria).integer(d.vidDoc)
            .text(dateText(calendar.previous(d.day))).integer(d.kodSkl).integer(d.idPredpr).integer(d.idGrOper)
            .optInt(d.numOtch).run();
        if (d.printCaption)
            ins.print.integer(d.idDoc).text(d.blankCode).integer(d.socRound).run();
        for (const DemoLine& l : d.lines)
            ins.addLine(d.idDoc, l);
    }

    Random rng(options.seed);
    // Generated documents take ids right after the fixed ones and numbers after
    // kGeneratedTradeNumberBase. Their reports start at 40 in the previous month and 50 in the
    // current one.
    const int generated = std::max(0, options.documents - kFixedTradeDocuments);
    for (int k = 1; k <= generated; ++k)
        insertGeneratedTrade(ins, options, rng, kFixedTradeDocuments + k, kGeneratedTradeNumberBase + k,
                             calendar.previousSpread(k, generated), 40, false);

    // The current month draws from a stream of its own: the previous month stays the same
    // whatever the date.
    Random current(static_cast<quint64>(options.seed) ^ 0x746f646179000000ULL);
    for (int k = 1; k <= calendar.currentDocuments; ++k)
        insertGeneratedTrade(ins, options, current, kFixedTradeDocuments + generated + k,
                             kGeneratedTradeNumberBase + generated + k, calendar.current(k), 50,
                             calendar.datedToday(k));
}

void insertIncompleteInvoice(Database& db)
{
    // The sender is also the provider, and completed stays NULL with all totals zero.
    Insert q(db, "INSERT INTO invoices(idSender, compilingYear, number, documentType, dateTransaction,"
                 " idProvider, providerStatus, specialDealGoods, idRecipient, recipientStatus,"
                 " totalCostVat, totalExcise, totalVat, totalCost, completed)"
                 " VALUES (?,?,?,1,NULL,?,1,0,?,1,0,0,0,0,NULL)");
    q.integer(kIncompleteInvoiceSender).integer(kIncompleteInvoiceYear)
        .integer(kIncompleteInvoiceNumber).integer(kIncompleteInvoiceSender)
        .integer(kOwnEnterpriseId).run();
}

// ---------------------------------------------------------------- accounting database

struct BuhInserts {
    // The accounting file's counterpart of TradeInserts: a document header and its lines.
    explicit BuhInserts(Database& db)
        : document(db, "INSERT INTO tbTovOt(IdDoc, IdTovOt, NumDocTov, Seria, IdTipDoc, DateDoc,"
                       " IdPredprPar, idGrOper) VALUES (?,?,?,?,?,?,?,?)"),
          line(db, "INSERT INTO tbDocTovOt(IdDoc, PNT, idPrizLog, KodGr, KodPGr, KodVid, NameTov,"
                   " CenPriobr, CenO, CenRoz, KolF, NDS, SumNDS, SumNDSR, NacRozn, NalTr, NacObpit,"
                   " NacOpt, NacPosr, SkidPokup, SkidOv, KolOv, usl, NalProd, PriznSyria, PrLogBKS,"
                   " NalAkc, idColor) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)")
    {
    }

    void addLine(int idDoc, const DemoLine& l)
    {
        const GoodsItem& g = *findGoods(l.pnt);
        // Unlike the trade lines, the goods group codes and PriznSyria are copied into each line,
        // and idColor is written too.
        line.integer(idDoc).integer(l.pnt).integer(l.idPrizLog).integer(g.kodGr).integer(g.kodPGr)
            .integer(g.kodVid).text(g.name).amount(l.cenPriobr).amount(l.cenO)
            .amount(storedCenRoz(l)).amount(l.kolF).amount(l.nds).amount(storedSumNds(l))
            .amount(storedSumNdsR(l)).amount(l.nacRozn).amount(l.nalTr).amount(l.nacObpit)
            .amount(l.nacOpt).amount(l.nacPosr).amount(l.skidPokup).amount(l.skidOv)
            .amount(l.kolOv).amount(l.usl).amount(l.nalProd).text(g.priznSyria)
            .integer(l.prLogBks).amount(l.nalAkc).optInt(l.idColor).run();
    }

    Insert document;
    Insert line;
};

void insertGeneratedBuh(BuhInserts& ins, const Options& options, Random& rng, int idDoc, int number,
                        const QDate& date, bool listed)
{
    // IdTipDoc 9 (30 %) plays the part of trade vidDoc 1, choosing incoming groups and group 6
    // between subdivisions.
    const int idTipDoc = rng.chance(30) ? 9 : 10;
    const Subdivision& sub = rng.pick(kSubdivisions);
    // Each generated document belongs to one of its subdivision's report variants, whose header
    // rows insertBuhData writes first.
    const int report = reportId(sub.id, rng.below(static_cast<int>(std::size(kReportVariants))));
    const bool internal = rng.chance(5);
    int partner = internal ? otherSubdivision(rng, sub.id) : rng.pick(kGeneratedCounterparties);
    int group = internal ? (idTipDoc == 9 ? 6 : 5)
                         : (idTipDoc == 9 ? rng.pick(kIncomingGroups) : rng.pick(kOutgoingGroups));
    if (listed) {
        if (internal)
            partner = rng.pick(kGeneratedCounterparties);
        group = idTipDoc == 9 ? 1 : 3;
    }
    const char* seria = rng.pick(kSeries);
    // The document number is stored as text.
    ins.document.integer(idDoc).integer(report).text(QByteArray::number(number)).text(seria).integer(idTipDoc)
        .text(dateText(date)).integer(partner).integer(group).run();
    const int lines = generatedLineCount(rng, options.linesPerDocument);
    for (int i = 0; i < lines; ++i)
        ins.addLine(idDoc, listed && i == 0 ? listedLine(rng, false) : generateLine(rng, false));
}

void insertBuhData(Database& db, const Options& options, const Calendar& calendar)
{
    {
        Insert q(db, "INSERT INTO tbTovOtSh(IdTovOt, IdPredprOb, blankCode, socRound, PrUch)"
                     " VALUES (?,?,?,?,?)");
        // One header row per subdivision and report variant, under the same reportId that
        // insertGeneratedBuh refers to.
        for (const Subdivision& s : kSubdivisions)
            for (int v = 0; v < static_cast<int>(std::size(kReportVariants)); ++v)
                q.integer(reportId(s.id, v)).integer(s.id).text(kReportVariants[v].blankCode)
                    .optInt(kReportVariants[v].socRound).optInt(kReportVariants[v].prUch).run();
    }

    BuhInserts ins(db);
    for (const BuhDocument& d : kBuhDocuments) {
        ins.document.integer(d.idDoc).integer(d.idTovOt).text(d.numDocTov).text(d.seria)
            .integer(d.idTipDoc).text(dateText(calendar.previous(d.day))).integer(d.idPredprPar).integer(d.idGrOper).run();
        for (const DemoLine& l : d.lines)
            ins.addLine(d.idDoc, l);
    }

    // Seeded apart from the trade streams, so the accounting file does not depend on how many
    // values the trade file drew.
    Random rng(static_cast<quint64>(options.seed) ^ 0x6275680000000000ULL);
    const int generated = std::max(0, options.documents - kFixedBuhDocuments);
    for (int k = 1; k <= generated; ++k)
        insertGeneratedBuh(ins, options, rng, kFixedBuhDocuments + k, kGeneratedBuhNumberBase + k,
                           calendar.previousSpread(k, generated), false);

    Random current(static_cast<quint64>(options.seed) ^ 0x6275682d746f6479ULL);
    for (int k = 1; k <= calendar.currentDocuments; ++k)
        insertGeneratedBuh(ins, options, current, kFixedBuhDocuments + generated + k,
                           kGeneratedBuhNumberBase + generated + k, calendar.current(k), calendar.datedToday(k));
}

} // namespace

QDate pinnedToday()
{
    // A fixed reference date, independent of the system clock.
    return QDate(2026, 12, 13);
}

QDate demoMonthStart(const QDate& today)
{
    // The same first day of the previous month as Calendar::previousStart.
    return QDate(today.year(), today.month(), 1).addMonths(-1);
}

void createDemoDatabases(const QString& mainFile, const QString& buhFile, const Options& options)
{
    // documents may be 0, which leaves only the fixed documents plus the current month's minimum;
    // a document needs at least one line.
    if (options.documents < 0 || options.linesPerDocument < 1)
        fail("неверные параметры: документов " + std::to_string(options.documents) +
             ", строк " + std::to_string(options.linesPerDocument));
    if (!options.today.isValid())
        fail("неверная опорная дата");
    // Built only after the date is checked, since every document date derives from it.
    const Calendar calendar(options);
    initSchemaResources();
    // Both files are removed before either is written, so a failure on the first leaves no stale
    // second file.
    removeDatabaseFile(mainFile);
    removeDatabaseFile(buhFile);

    // Trade and accounting data draw from separate streams, so each file depends only on the
    // options, not on the other.
    {
        Database db(mainFile);
        db.execResource(QStringLiteral(":/schema/sqlite/trade.sql"));
        db.execResource(QStringLiteral(":/schema/sqlite/workstation.sql"));
        // All rows go in one transaction. An exception before COMMIT reaches ~Database, which
        // rolls it back.
        db.exec("BEGIN", "начало транзакции");
        insertReferenceData(db);
        insertTradeDocuments(db, options, calendar);
        insertIncompleteInvoice(db);
        db.exec("COMMIT", "запись данных");
        // The legacy text runs after COMMIT, outside the data transaction.
        if (options.legacy)
            db.execResource(QStringLiteral(":/schema/sqlite/legacy.sql"));
        // close, unlike the destructor, reports a failure to close.
        db.close();
    }
    {
        Database db(buhFile);
        db.execResource(QStringLiteral(":/schema/sqlite/buh.sql"));
        db.exec("BEGIN", "начало транзакции");
        insertBuhData(db, options, calendar);
        db.exec("COMMIT", "запись данных");
        db.close();
    }
}

} // namespace demo
