// The recipes and spare margins in the kitchen store, and recipes read from a CSV file.
#include "kitchen/core/production/Production.h"

#include "kitchen/core/store/KitchenStore.h"

#include <QDateTime>
#include <QFile>
#include <QSet>

#include <cmath>

namespace galloran
{

namespace
{

// Gives the text stored in the scope column. LoadProductionData reads "dish" back as Dish and any
// other text as Area.
QString scopeText(SpareMargin::Scope scope)
{
    return scope == SpareMargin::Scope::Dish ? QStringLiteral("dish") : QStringLiteral("area");
}

// Replaces a dish's recipe whole. The old ingredient rows and recipe row are deleted first, so an
// ingredient dropped from the recipe does not linger. It runs inside the caller's write, so
// SaveRecipe and ImportRecipesCsv decide what one unit of work covers.
void writeRecipe(const StoreSql& sql, const Recipe& r)
{
    sql.exec(QStringLiteral("delete from production_ingredient where dish = ?"), {r.dish});
    sql.exec(QStringLiteral("delete from production_recipe where dish = ?"), {r.dish});
    // An empty portion size is stored as a null of type double, which LoadProductionData reads
    // back as no portion size.
    sql.exec(
        QStringLiteral("insert into production_recipe (dish, area, portion_size, portion_unit, "
                       "utensil) values (?, ?, ?, ?, ?)"),
        {r.dish, StoreSql::text(r.area),
         r.portionSize ? QVariant(*r.portionSize) : QVariant(QMetaType(QMetaType::Double)),
         StoreSql::text(r.portionUnit), StoreSql::text(r.utensil)});
    // Positions count from 1 in list order. LoadProductionData orders by them, so a recipe's
    // ingredient order survives a save and a load.
    int position = 0;
    for (const RecipeIngredient& i : r.ingredients)
        sql.exec(QStringLiteral("insert into production_ingredient (dish, position, ingredient, "
                                "quantity, unit) values (?, ?, ?, ?, ?)"),
                 {r.dish, ++position, i.ingredient, i.quantity, StoreSql::text(i.unit)});
}

// One CSV record: its fields and the line it starts on. RFC 4180: fields in double quotes
// may hold commas, line breaks and doubled quotes.
struct CsvRecord {
    // The source line the record starts on, so a record whose quoted field spans several lines
    // still points at its first line.
    int line = 0;
    QStringList fields;
    QString error;
};

// Reads the text in one pass with one state flag. Inside quotes every character is kept, and a
// doubled quote stands for one quote. Outside quotes, commas end fields and line feeds end
// records. Unquoted fields are trimmed; quoted ones are kept as written.
QList<CsvRecord> readCsv(const QString& content)
{
    QList<CsvRecord> out;
    CsvRecord rec;
    QString field;
    bool quoted = false, wasQuoted = false;
    int line = 1;
    rec.line = 1;
    const int n = int(content.size());
    // wasQuoted keeps a quoted field untrimmed, so spaces inside quotes survive.
    const auto endField = [&] {
        rec.fields << (wasQuoted ? field : field.trimmed());
        field.clear();
        wasQuoted = false;
    };
    const auto endRecord = [&] {
        endField();
        // A blank line yields one empty field. Such records are dropped, so blank lines, including
        // the one after a final line feed, make no record.
        const bool empty = rec.fields.size() == 1 && rec.fields.first().isEmpty();
        if (!empty)
            out << rec;
        rec = CsvRecord{};
        // line has already moved past the line feed, so the next record starts on the following
        // line.
        rec.line = line;
    };
    for (int i = 0; i < n; ++i) {
        const QChar c = content.at(i);
        if (quoted) {
            if (c == u'"') {
                // Two quotes in a row inside quotes stand for one quote character; the second one
                // is consumed here.
                if (i + 1 < n && content.at(i + 1) == u'"') {
                    field += u'"';
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                // Line breaks inside quotes belong to the field but are still counted, which keeps
                // the line numbers of later records right.
                if (c == u'\n')
                    ++line;
                field += c;
            }
            continue;
        }
        // A quote opens a quoted field only when nothing but whitespace came before it in the
        // field. Anywhere else it is kept as an ordinary character.
        if (c == u'"' && field.trimmed().isEmpty()) {
            field.clear();
            quoted = wasQuoted = true;
        } else if (c == u',') {
            endField();
        } else if (c == u'\r') {
            continue;
        } else if (c == u'\n') {
            ++line;
            endRecord();
        } else {
            field += c;
        }
    }
    if (quoted)
        rec.error = QStringLiteral("a quoted field is not closed");
    // The last record need not end with a line feed, so it is closed here.
    endRecord();
    return out;
}

// The header must match these names in this order, because ParseRecipesCsv reads the fields by
// position.
const QStringList kColumns = {QStringLiteral("dish"),         QStringLiteral("area"),
                              QStringLiteral("portion_size"), QStringLiteral("portion_unit"),
                              QStringLiteral("utensil"),      QStringLiteral("ingredient"),
                              QStringLiteral("quantity"),     QStringLiteral("unit")};

// Accepts only finite numbers in the C locale: "1.5" reads, but "1,5", "nan" and "inf" do not.
std::optional<double> number(const QString& s)
{
    bool ok = false;
    const double v = s.toDouble(&ok); // C locale: a decimal point, no separators
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    return v;
}

} // namespace

// Percent margins round up: 41 portions at 10% give 4.1, so 5 spare, and 40 at 10% give 4.
// Floating point can land just above a whole number, such as 4.0000000001; the small subtraction
// keeps that from rounding up to 5.
int SpareMargin::spareFor(int portions) const
{
    // With no portions, or a value of 0 or less, a percent margin gives 0. A fixed margin gives
    // its rounded-up value, never below 0.
    if (value <= 0 || portions <= 0)
        return percent ? 0 : std::max(0, int(std::ceil(value)));
    return percent ? int(std::ceil(portions * value / 100.0 - 1e-9)) : int(std::ceil(value));
}

// A dish margin is returned at once. An area margin is only remembered, so a dish margin later in
// the list still wins. Among area margins of the same name, the last one listed is used. Returns
// null when neither kind applies.
const SpareMargin* ProductionData::marginFor(const QString& dish, const QString& area) const
{
    const SpareMargin* byArea = nullptr;
    for (const SpareMargin& m : margins) {
        if (m.scope == SpareMargin::Scope::Dish && m.name == dish)
            return &m;
        if (m.scope == SpareMargin::Scope::Area && m.name == area)
            byArea = &m;
    }
    return byArea;
}

ProductionData LoadProductionData(KitchenStore& store)
{
    ProductionData d;
    store.readData(QStringLiteral("reading the recipes"), [&](const StoreSql& sql) {
        // The result is reset at the start of the callback, so it holds only what this run read,
        // even if the callback runs more than once.
        d = ProductionData{};
        QSqlQuery r = sql.exec(QStringLiteral(
            "select dish, area, portion_size, portion_unit, utensil from production_recipe"));
        while (r.next()) {
            Recipe recipe;
            recipe.dish = r.value(0).toString();
            recipe.area = r.value(1).toString();
            if (!r.value(2).isNull())
                recipe.portionSize = r.value(2).toDouble();
            recipe.portionUnit = r.value(3).toString();
            recipe.utensil = r.value(4).toString();
            d.recipes.insert(recipe.dish, recipe);
        }
        QSqlQuery i = sql.exec(QStringLiteral("select dish, ingredient, quantity, unit from "
                                              "production_ingredient order by dish, position"));
        // Ingredients arrive grouped by dish in position order. Rows whose dish has no recipe row
        // are skipped.
        while (i.next()) {
            auto it = d.recipes.find(i.value(0).toString());
            if (it != d.recipes.end())
                it->ingredients << RecipeIngredient{i.value(1).toString(), i.value(2).toDouble(),
                                                    i.value(3).toString()};
        }
        QSqlQuery m =
            sql.exec(QStringLiteral("select scope, name, percent, value from production_margin"));
        while (m.next())
            d.margins << SpareMargin{m.value(0).toString() == u"dish" ? SpareMargin::Scope::Dish
                                                                      : SpareMargin::Scope::Area,
                                     m.value(1).toString(), m.value(2).toInt() != 0,
                                     m.value(3).toDouble()};
    });
    return d;
}

void SaveSpareMargin(KitchenStore& store, const SpareMargin& margin)
{
    // A value of 0 is allowed and gives no spare. A blank name or a negative or non-finite value
    // is refused before anything is written.
    if (margin.name.trimmed().isEmpty() || margin.value < 0 || !std::isfinite(margin.value))
        throw StoreError(
            QStringLiteral("a spare margin needs a dish or area and a value of 0 or more"));
    store.writeData(
        QStringLiteral("saving the spare margin of %1").arg(margin.name), [&](const StoreSql& sql) {
            // Deleting before inserting makes this replace the margin of the same scope and name.
            sql.exec(QStringLiteral("delete from production_margin where scope = ? and name = ?"),
                     {scopeText(margin.scope), margin.name});
            sql.exec(QStringLiteral("insert into production_margin (scope, name, percent, "
                                    "value) values (?, ?, ?, ?)"),
                     {scopeText(margin.scope), margin.name, margin.percent ? 1 : 0, margin.value});
        });
}

void RemoveSpareMargin(KitchenStore& store, SpareMargin::Scope scope, const QString& name)
{
    // Removing a margin that does not exist is not an error; the delete simply matches no row.
    store.writeData(
        QStringLiteral("removing the spare margin of %1").arg(name), [&](const StoreSql& sql) {
            sql.exec(QStringLiteral("delete from production_margin where scope = ? and name = ?"),
                     {scopeText(scope), name});
        });
}

void SaveRecipe(KitchenStore& store, const Recipe& recipe)
{
    if (recipe.dish.trimmed().isEmpty())
        throw StoreError(QStringLiteral("a recipe needs its dish"));
    store.writeData(QStringLiteral("saving the recipe of %1").arg(recipe.dish),
                    [&](const StoreSql& sql) { writeRecipe(sql, recipe); });
}

QList<Recipe> ParseRecipesCsv(const QByteArray& content, const QString& source)
{
    QByteArray bytes = content;
    // A UTF-8 byte order mark is stripped so it does not end up in the first column name.
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    const QString textContent = QString::fromUtf8(bytes);
    // Invalid UTF-8 bytes decode to replacement characters, so re-encoding no longer gives the
    // same bytes. A file saved in another encoding is refused whole.
    if (textContent.toUtf8() != bytes)
        throw RecipeImportError(
            QStringLiteral("%1: not UTF-8 text; save the file as CSV UTF-8").arg(source), {});
    const QList<CsvRecord> records = readCsv(textContent);
    if (records.isEmpty())
        throw RecipeImportError(QStringLiteral("%1: the file is empty").arg(source), {});
    QStringList header;
    // Column names are compared after trimming and lower-casing, so "Dish" passes, but the order
    // must be exact.
    for (const QString& h : records.first().fields)
        header << h.trimmed().toLower();
    if (header != kColumns)
        throw RecipeImportError(
            QStringLiteral("%1: the first line must name the columns %2")
                .arg(source, kColumns.join(u',')),
            {QStringLiteral("line %1: %2").arg(records.first().line).arg(header.join(u','))});

    QStringList errors;
    QList<Recipe> recipes;
    QHash<QString, int> index;     // dish -> recipes position
    QHash<QString, int> firstLine; // dish -> its first line
    QSet<QString> seenIngredient;  // dish|ingredient|unit
    // Each data record is checked in turn. A bad record is listed and skipped while checking goes
    // on, so one run reports every bad line.
    for (int k = 1; k < records.size(); ++k) {
        const CsvRecord& r = records.at(k);
        const auto bad = [&](const QString& why) {
            errors << QStringLiteral("line %1: %2").arg(r.line).arg(why);
        };
        if (!r.error.isEmpty()) {
            bad(r.error);
            continue;
        }
        if (r.fields.size() != kColumns.size()) {
            bad(QStringLiteral("%1 fields, the header names %2")
                    .arg(r.fields.size())
                    .arg(kColumns.size()));
            continue;
        }
        const QString dish = r.fields.at(0);
        const QString ingredient = r.fields.at(5);
        const QString unit = r.fields.at(7);
        if (dish.isEmpty()) {
            bad(QStringLiteral("no dish"));
            continue;
        }
        if (ingredient.isEmpty()) {
            bad(QStringLiteral("no ingredient for \"%1\"").arg(dish));
            continue;
        }
        if (unit.isEmpty()) {
            bad(QStringLiteral("no unit for \"%1\" in \"%2\"").arg(ingredient, dish));
            continue;
        }
        const std::optional<double> quantity = number(r.fields.at(6));
        // Zero, a negative number and text all fail here; the message quotes the field as written.
        if (!quantity || *quantity <= 0) {
            bad(QStringLiteral("quantity \"%1\" of \"%2\" is not a number above 0")
                    .arg(r.fields.at(6), ingredient));
            continue;
        }
        std::optional<double> portion;
        if (!r.fields.at(2).isEmpty()) {
            portion = number(r.fields.at(2));
            if (!portion || *portion <= 0) {
                bad(QStringLiteral("portion_size \"%1\" of \"%2\" is not a number above 0")
                        .arg(r.fields.at(2), dish));
                continue;
            }
        }
        Recipe line;
        line.dish = dish;
        line.area = r.fields.at(1);
        line.portionSize = portion;
        line.portionUnit = r.fields.at(3);
        line.utensil = r.fields.at(4);
        if (line.area.isEmpty()) {
            bad(QStringLiteral("no production area for \"%1\"").arg(dish));
            continue;
        }
        auto it = index.find(dish);
        if (it == index.end()) {
            index.insert(dish, int(recipes.size()));
            firstLine.insert(dish, r.line);
            recipes << line;
        } else {
            const Recipe& first = recipes.at(*it);
            if (first.area != line.area || first.portionSize != line.portionSize ||
                first.portionUnit != line.portionUnit || first.utensil != line.utensil) {
                bad(QStringLiteral("\"%1\" has other area, portion or utensil than on line %2")
                        .arg(dish)
                        .arg(firstLine.value(dish)));
                continue;
            }
        }
        // A dish may list the same ingredient in two units. Only the same ingredient in the same
        // unit twice is refused.
        const QString key = dish + u'|' + ingredient + u'|' + unit;
        if (seenIngredient.contains(key)) {
            bad(QStringLiteral("\"%1\" (%2) of \"%3\" is given twice").arg(ingredient, unit, dish));
            continue;
        }
        seenIngredient.insert(key);
        recipes[index.value(dish)].ingredients << RecipeIngredient{ingredient, *quantity, unit};
    }
    // Any error throws and no recipe is returned, so a caller writes either the whole file or
    // nothing.
    if (!errors.isEmpty())
        throw RecipeImportError(
            QStringLiteral("%1: %2 bad lines, nothing was imported").arg(source).arg(errors.size()),
            errors);
    return recipes;
}

RecipeImportResult ImportRecipesCsv(KitchenStore& store, const QString& file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        throw RecipeImportError(QStringLiteral("%1: %2").arg(file, f.errorString()), {});
    // Parsing finishes before the write starts, so a bad file never touches the store.
    const QList<Recipe> recipes = ParseRecipesCsv(f.readAll(), file);
    RecipeImportResult result;
    QSet<QString> known;
    store.writeData(QStringLiteral("importing recipes from %1").arg(file),
                    [&](const StoreSql& sql) {
                        // The menu's dish names are read in the same write as the recipes. The set
                        // is cleared first so it holds only this run's names.
                        known.clear();
                        QSqlQuery q = sql.exec(QStringLiteral("select name from menu_dish"));
                        while (q.next())
                            known.insert(q.value(0).toString());
                        for (const Recipe& r : recipes)
                            writeRecipe(sql, r);
                    });
    // Counted after writeData returns, so a failed write gives no result. A dish missing from
    // menu_dish is still imported and only reported.
    for (const Recipe& r : recipes) {
        ++result.dishes;
        result.ingredients += int(r.ingredients.size());
        if (!known.contains(r.dish))
            result.unknownDishes << r.dish;
    }
    return result;
}

} // namespace galloran
