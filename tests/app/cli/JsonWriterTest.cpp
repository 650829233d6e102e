// JSON numbers read back exactly; the writer places commas and escapes strings.
#include "app/cli/JsonWriter.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <random>
#include <string>

namespace brenvox::cli {
namespace {

// Whole and half numbers of up to five digits, which the writer formats on a path of its own,
// come out exactly as the general shortest-form conversion writes them; so do their neighbours
// and the numbers just beyond that range.
TEST(JsonNumber, WholeAndHalfNumbersAsTheShortestForm) {
    // Without a format or precision std::to_chars writes the fewest digits that read back as the
    // same double, and picks plain or exponent notation, whichever is shorter. It adds no
    // terminator, so the string is built from the returned end pointer. The longest double takes
    // 24 characters, which 32 hold.
    auto shortest = [](double value) {
        char buffer[32];
        return std::string(buffer, std::to_chars(buffer, buffer + sizeof buffer, value).ptr);
    };
    // Counting in halves keeps each step exact. The range ends at 100005, just past the five-digit
    // limit on both sides. ASSERT stops at the first mismatch instead of reporting up to 400021 of
    // them.
    for (int halves = -200010; halves <= 200010; ++halves) {
        const double value = halves / 2.0;
        ASSERT_EQ(jsonNumber(value), shortest(value)) << halves << " halves";
    }
    // The loop above yields only positive zero, so -0.0 needs its own entry. Near 1e5 doubles lie
    // about 1.46e-11 apart, so adding 1e-11 to 99999.5 rounds to the very next double, which must
    // not be taken for a half.
    for (const double value :
         {-0.0, 0.0, 0.25, -0.75, 99999.75, 99999.5 + 1e-11, 1e5, -1e5, 1e5 + 0.5, 123456.0, 1e15,
          std::nextafter(100000.0, 0.0), std::nextafter(0.5, 1.0), 5e-324})
        EXPECT_EQ(jsonNumber(value), shortest(value)) << value;
    EXPECT_EQ(jsonNumber(-0.0), "-0");
    EXPECT_EQ(jsonNumber(10000.0), "10000");
    // "1e+05" has five characters against six for "100000", so the exponent form wins. For 10000
    // both forms have five, and a tie goes to the plain one.
    EXPECT_EQ(jsonNumber(100000.0), "1e+05");
    EXPECT_EQ(jsonNumber(-12345.5), "-12345.5");
}

TEST(JsonNumber, ShortestFormReadsBack) {
    EXPECT_EQ(jsonNumber(1016.0), "1016");
    EXPECT_EQ(jsonNumber(0.1), "0.1");
    EXPECT_EQ(jsonNumber(1e20), "1e+20");
    // JSON has no notation for infinity or NaN, so these become null.
    EXPECT_EQ(jsonNumber(HUGE_VAL), "null");
    EXPECT_EQ(jsonNumber(-HUGE_VAL), "null");
    EXPECT_EQ(jsonNumber(std::nan("")), "null");

    std::mt19937_64 random(3);
    std::vector<double> values = {1.0 / 3.0,
                                  -2.5e-300,
                                  std::numeric_limits<double>::max(),
                                  std::numeric_limits<double>::denorm_min(),
                                  -0.0,
                                  123456789.125};
    // Random bit patterns reach every magnitude, unlike random numbers from a range. About one in
    // 2048 has the exponent of infinity or NaN and is left out, since it would be written as null
    // and could not read back.
    for (int i = 0; i < 2000; ++i) {
        uint64_t bits = random();
        double value;
        std::memcpy(&value, &bits, sizeof value);
        if (std::isfinite(value))
            values.push_back(value);
    }
    JsonWriter json;
    json.beginArray();
    for (const double value : values)
        json.value(value);
    json.endArray();
    const QJsonArray parsed =
        QJsonDocument::fromJson(QByteArray::fromStdString(json.text())).array();
    // A text that fails to parse gives an empty array, so this stops before the loop indexes it.
    ASSERT_EQ(parsed.size(), static_cast<qsizetype>(values.size()));
    // Negative and positive zero compare equal here; the text comparison in the test above is what
    // holds the sign.
    for (std::size_t i = 0; i < values.size(); ++i)
        EXPECT_EQ(parsed[i].toDouble(), values[i]) << json.text().substr(0, 80);
}

TEST(JsonWriter, NestsWithCommasAndEscapes) {
    JsonWriter json;
    json.beginObject();
    json.key("a");
    json.value(int64_t{1});
    json.key("b \"q\"");
    json.beginArray();
    json.beginArray();
    json.endArray();
    json.value(std::string_view("x\\\n\x01"));
    json.beginObject();
    json.endObject();
    json.endArray();
    json.endObject();
    // A closed container counts as a value: the string after [] and the {} after the string each
    // need a comma, while the first element has none.
    EXPECT_EQ(json.text(), "{\"a\":1,\"b \\\"q\\\"\":[[],\"x\\\\\\n\\u0001\",{}]}");
    const QJsonObject parsed =
        QJsonDocument::fromJson(QByteArray::fromStdString(json.text())).object();
    EXPECT_EQ(parsed[QStringLiteral("b \"q\"")][1].toString(), QStringLiteral("x\\\n\x01"));
}

// Written to a stream the text is the same as collected in a string, also across the blocks the
// stream writer hands out; fields write a key and a value of any width.
// A pair is the two-number array the general calls write, wherever it stands, and streamed it
// crosses block boundaries like any other value.
TEST(JsonWriter, PairsAsTwoNumberArrays) {
    const double values[][2] = {
        {0, 0}, {-0.0, 12.5}, {1e20, -3}, {HUGE_VAL, std::nan("")}, {1.0 / 3, -99999.5}};
    JsonWriter general;
    JsonWriter paired;
    // Both writers open the same object and array, so the pairs stand first in an array, after a
    // comma and, further down, directly after a key.
    for (JsonWriter* json : {&general, &paired}) {
        json->beginObject();
        json->key("p");
        json->beginArray();
    }
    for (const auto& value : values) {
        general.beginArray();
        general.value(value[0]);
        general.value(value[1]);
        general.endArray();
        paired.pair(value[0], value[1]);
    }
    for (JsonWriter* json : {&general, &paired}) {
        json->endArray();
        json->key("q");
    }
    general.beginArray();
    general.value(7.0);
    general.value(8.0);
    general.endArray();
    paired.pair(7, 8);
    general.endObject();
    paired.endObject();
    EXPECT_EQ(paired.text(), general.text());
    // The literal catches a mistake that both ways of writing would share.
    EXPECT_EQ(paired.text(), "{\"p\":[[0,0],[-0,12.5],[1e+20,-3],[null,null],"
                             "[0.3333333333333333,-99999.5]],\"q\":[7,8]}");

    std::FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    std::string expected;
    {
        JsonWriter streamed(file);
        JsonWriter collected;
        for (JsonWriter* json : {&streamed, &collected}) {
            json->beginArray();
            for (int i = 0; i < 30000; ++i)
                json->pair(i * 1.25, -i / 3.0);
            json->endArray();
        }
        // finish() has to come before the file is rewound and read, and its result tells whether
        // the writing succeeded.
        EXPECT_TRUE(streamed.finish());
        expected = collected.text();
    }
    // C requires repositioning between writing and reading the same stream.
    std::rewind(file);
    std::string read;
    char block[4096];
    for (std::size_t n; (n = std::fread(block, 1, sizeof block, file)) > 0;)
        read.append(block, n);
    std::fclose(file);
    EXPECT_EQ(read, expected);
}

TEST(JsonWriter, StreamedTextEqualsTheCollectedText) {
    auto write = [](JsonWriter& json) {
        json.beginArray();
        for (int i = 0; i < 20000; ++i) {
            json.beginObject();
            json.field("i", i);
            json.field("u", uint16_t(65535));
            // A float is widened to double first, so 0.1f shows the digits of the nearest float,
            // 0.10000000149011612, and not 0.1.
            json.field("f", 0.1f);
            json.field("x", i / 7.0);
            json.field("s", std::string("\x01\"\t"));
            json.endObject();
        }
        json.endArray();
        json.newline();
    };
    JsonWriter collected;
    write(collected);
    // Makes sure the text is long enough for the streamed run to mean something.
    ASSERT_GT(collected.text().size(), 200000u);
    EXPECT_EQ(collected.text().substr(0, 48),
              "[{\"i\":0,\"u\":65535,\"f\":0.10000000149011612,\"x\":0,");

    std::FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    {
        JsonWriter streamed(file);
        write(streamed);
        EXPECT_TRUE(streamed.finish());
    }
    std::rewind(file);
    std::string read;
    char block[4096];
    for (std::size_t n; (n = std::fread(block, 1, sizeof block, file)) > 0;)
        read.append(block, n);
    std::fclose(file);
    EXPECT_EQ(read, collected.text());
}

} // namespace
} // namespace brenvox::cli
