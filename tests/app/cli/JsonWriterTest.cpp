// JSON numbers read back exactly; the writer places commas and escapes strings.
#include "app/cli/JsonWriter.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>
#include <cstdio>
#include <limits>
#include <random>

namespace brenvox::cli {
namespace {

TEST(JsonNumber, ShortestFormReadsBack) {
    EXPECT_EQ(jsonNumber(1016.0), "1016");
    EXPECT_EQ(jsonNumber(0.1), "0.1");
    EXPECT_EQ(jsonNumber(1e20), "1e+20");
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
    ASSERT_EQ(parsed.size(), static_cast<qsizetype>(values.size()));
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
    EXPECT_EQ(json.text(), "{\"a\":1,\"b \\\"q\\\"\":[[],\"x\\\\\\n\\u0001\",{}]}");
    const QJsonObject parsed =
        QJsonDocument::fromJson(QByteArray::fromStdString(json.text())).object();
    EXPECT_EQ(parsed[QStringLiteral("b \"q\"")][1].toString(), QStringLiteral("x\\\n\x01"));
}

// Written to a stream the text is the same as collected in a string, also across the blocks the
// stream writer hands out; fields write a key and a value of any width.
TEST(JsonWriter, StreamedTextEqualsTheCollectedText) {
    auto write = [](JsonWriter& json) {
        json.beginArray();
        for (int i = 0; i < 20000; ++i) {
            json.beginObject();
            json.field("i", i);
            json.field("u", uint16_t(65535));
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
