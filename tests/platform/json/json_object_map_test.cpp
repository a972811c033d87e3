#include "test_registry.h"

#include "platform/json/json_object_map.h"

#include <nlohmann/json.hpp>

#include <QRandomGenerator>
#include <QTest>

#include <string>
#include <string_view>

namespace {

// What the app's Json is made of, and the ordered JSON it must behave like.
using Json = nlohmann::basic_json<JsonObjectMap>;
using Reference = nlohmann::ordered_json;

std::optional<Json> parseJson(const QByteArray &text)
{
    Json value = Json::parse(text.begin(), text.end(), nullptr, false);
    if (value.is_discarded())
        return std::nullopt;
    return value;
}

// An object text of n members "k0".."k<n-1>" with the given values, keys in a scrambled order.
std::string objectText(int members)
{
    std::string text = "{";
    for (int i = 0; i < members; ++i) {
        const int key = (i * 7919) % members;
        if (i)
            text += ',';
        text += "\"k" + std::to_string(key) + "\":" + std::to_string(i);
    }
    return text + "}";
}

using ObjectMap = Json::object_t;

} // namespace

// The member container of Json against nlohmann::ordered_json, whose behaviour it keeps: the same
// order, the same answers, on both sides of the size where the key index starts.
class JsonObjectMapTest : public QObject
{
    Q_OBJECT

private slots:
    void parsesAndDumpsInTheSameOrder_data()
    {
        QTest::addColumn<QByteArray>("text");
        for (int members : { 0, 1, 15, 16, 17, 300 })
            QTest::newRow(qPrintable(QStringLiteral("%1 members").arg(members)))
                << QByteArray::fromStdString(objectText(members));
        // A repeated key keeps its first place and takes the last value, as before.
        QTest::newRow("repeated key, small") << QByteArray(R"({"a":1,"b":2,"a":3,"c":{"x":1,"x":[2]}})");
        std::string large = objectText(40);
        large.back() = ',';
        large += R"("k3":"again","k0":null,"k39":{"k39":1}})";
        QTest::newRow("repeated keys, indexed") << QByteArray::fromStdString(large);
    }
    void parsesAndDumpsInTheSameOrder()
    {
        QFETCH(QByteArray, text);
        const std::optional<Json> parsed = parseJson(text);
        QVERIFY(parsed);
        const Reference reference = Reference::parse(text.toStdString());
        QCOMPARE(parsed->dump(), reference.dump());
        QCOMPARE(parsed->size(), reference.size());
        auto it = parsed->begin();
        for (auto expected = reference.begin(); expected != reference.end(); ++expected, ++it)
            QCOMPARE(it.key(), expected.key());
        // Every member is found by each kind of key, and a missing one is not.
        for (auto member = reference.begin(); member != reference.end(); ++member) {
            const std::string &key = member.key();
            QVERIFY(parsed->contains(key));
            QVERIFY(parsed->contains(std::string_view(key)));
            QVERIFY(parsed->contains(key.c_str()));
            QCOMPARE(parsed->at(key).dump(), member.value().dump());
            QCOMPARE(parsed->find(key).key(), key);
            QCOMPARE(parsed->count(key), size_t(1));
        }
        QVERIFY(!parsed->contains("missing"));
        QCOMPARE(parsed->count(std::string("k")), size_t(0));
        QVERIFY_THROWS_EXCEPTION(Json::out_of_range, (void)parsed->at("missing"));
        QVERIFY(parsed->find("missing") == parsed->end());
    }

    // A long run of random changes applied to both; after every step they dump alike and answer
    // every lookup alike. The object grows past the index size, shrinks below it and grows again.
    void randomChangesMatchTheReference()
    {
        QRandomGenerator random(16);
        Json object = Json::object();
        Reference reference = Reference::object();
        for (int step = 0; step < 4000; ++step) {
            const int phase = (step / 800) % 2; // growing, then shrinking
            const std::string key = "key" + std::to_string(random.bounded(phase == 0 ? 120 : 60));
            const int action = static_cast<int>(random.bounded(10));
            if (action < (phase == 0 ? 6 : 2)) {
                object[key] = step;
                reference[key] = step;
            } else if (action < 7) {
                QCOMPARE(object.erase(key), reference.erase(key));
            } else if (action < 8 && !reference.empty()) {
                // Erase a range by position.
                const auto from = static_cast<std::ptrdiff_t>(random.bounded(static_cast<quint32>(reference.size())));
                const auto span = std::min<std::ptrdiff_t>(static_cast<std::ptrdiff_t>(random.bounded(4u)),
                    static_cast<std::ptrdiff_t>(reference.size()) - from);
                object.erase(std::next(object.begin(), from), std::next(object.begin(), from + span));
                reference.erase(std::next(reference.begin(), from), std::next(reference.begin(), from + span));
            } else if (action < 9) {
                // emplace and insert keep an existing value.
                QCOMPARE(object.emplace(key, step).second, reference.emplace(key, step).second);
            } else {
                QCOMPARE(object.value(key, -1), reference.value(key, -1));
            }
            QCOMPARE(object.size(), reference.size());
            if (step % 50 == 0 || step > 3900) {
                QCOMPARE(object.dump(), reference.dump());
                for (int k = 0; k < 120; ++k) {
                    const std::string probe = "key" + std::to_string(k);
                    QCOMPARE(object.contains(probe), reference.contains(probe));
                }
            }
        }
        QCOMPARE(object.dump(), reference.dump());
    }

    void indexStartsAtItsSizeAndFollowsErase()
    {
        ObjectMap map;
        for (int i = 0; i < int(ObjectMap::kIndexFrom) - 1; ++i)
            map.emplace("m" + std::to_string(i), Json(i));
        QVERIFY(!map.isIndexed());
        map["last"] = true;
        QVERIFY(map.isIndexed());
        QVERIFY(map.find("m0") != map.end());
        map.erase("m3");
        QVERIFY(!map.isIndexed()); // back below the size: scanned again
        QVERIFY(map.find("m4") != map.end());
        QCOMPARE(int(map.find("m4") - map.begin()), 3);
        QCOMPARE(map.count("m3"), size_t(0));
        map.clear();
        QVERIFY(!map.isIndexed());
        QVERIFY(map.empty());
    }

    void copiesMovesAndSwapsKeepTheirOwnIndex()
    {
        Json original = *parseJson(QByteArray::fromStdString(objectText(100)));
        Json copy = original;
        copy["k5"] = "changed";
        copy.erase("k6");
        copy["new"] = 1;
        QCOMPARE(original.at("k5").dump(), Reference::parse(objectText(100)).at("k5").dump());
        QVERIFY(original.contains("k6"));
        QVERIFY(!original.contains("new"));
        QCOMPARE(copy.at("k5").dump(), std::string(R"("changed")"));
        QVERIFY(!copy.contains("k6"));

        ObjectMap members = original.get_ref<Json::object_t &>();
        ObjectMap moved = std::move(members);
        QCOMPARE(moved.size(), size_t(100));
        QVERIFY(moved.find("k99") != moved.end());
        QVERIFY(members.empty()); // NOLINT(bugprone-use-after-move): a moved-from object stays usable
        members["again"] = 1;
        QVERIFY(members.find("again") != members.end());

        ObjectMap small { { "a", Json(1) } };
        swap(small, moved);
        QCOMPARE(small.size(), size_t(100));
        QVERIFY(small.find("k42") != small.end());
        QVERIFY(moved.find("a") != moved.end());
        QVERIFY(moved.find("k42") == moved.end());

        // Equal objects compare equal; the order of members counts, as before.
        QCOMPARE(copy == original, false);
        QCOMPARE(Json(original) == original, true);
        QCOMPARE(*parseJson(R"({"a":1,"b":2})") == *parseJson(R"({"b":2,"a":1})"), false);
    }
};

KESTOVAR_TEST(JsonObjectMapTest)

#include "json_object_map_test.moc"
