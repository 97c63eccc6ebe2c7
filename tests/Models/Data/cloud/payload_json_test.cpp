// The cloud payloads against fixed texts: what the reader makes of a server row (defaults,
// required keys, number and date forms, JSON-valued columns), and the writer's exact text
// (every key, in table order, dates in ISO-8601 UTC with "Z").

#include "Models/Data/cloud/brand_payload.h"
#include "Models/Data/cloud/effect_payload.h"
#include "Models/Data/cloud/effect_preset_payload.h"
#include "Models/Data/cloud/effects_panel_item_payload.h"
#include "Models/Data/cloud/effects_panel_payload.h"
#include "Models/Data/cloud/effects_panel_show_payload.h"
#include "Models/Data/cloud/fixture_group_payload.h"
#include "Models/Data/cloud/fixture_payload.h"
#include "Models/Data/cloud/fixture_profile_payload.h"
#include "Models/Data/cloud/panel_item_preset_payload.h"
#include "Models/Data/cloud/patch_payload.h"
#include "Models/Data/cloud/playback_file_payload.h"
#include "Models/Data/cloud/queue_playback_panel_item_payload.h"
#include "Models/Data/cloud/queue_playback_panel_payload.h"
#include "Models/Data/cloud/show_payload.h"
#include "Models/Data/cloud/timeline_frame_payload.h"
#include "Models/Data/cloud/timeline_row_payload.h"
#include "support/zone_scope.h"

#include <functional>
#include <gtest/gtest.h>

namespace {

using kl::Json;

template <class P> std::string roundTrip(const char* row) {
    return P::fromJson(Json::parse(row)).toJson().dump();
}

struct RoundTripCase {
    const char* name;
    std::function<std::string(const char*)> run;
    const char* in;
    const char* out;
};

template <class P> std::function<std::string(const char*)> rt() {
    return [](const char* row) { return roundTrip<P>(row); };
}

// Each class twice: a row with every key set (unknown keys ignored), and an empty row that
// takes every default.
const RoundTripCase kCases[] =
    {
        {"brand full", rt<kl::BrandPayload>(),
         R"({"name":"Acme","id":3,"esta_manufacturer_code":17,"updated_on":"2024-05-01T12:30:00.000250+00:00","extra":1})",
         R"({"id":3,"name":"Acme","updated_on":"2024-05-01T12:30:00.000250Z","esta_manufacturer_code":17})"},
        {"brand empty", rt<kl::BrandPayload>(), "{}",
         R"({"id":null,"name":"","updated_on":null,"esta_manufacturer_code":null})"},
        {"patch full", rt<kl::PatchPayload>(),
         R"({"id":1,"name":"Stage","created_by_id":"u1","created_on":"2024-01-02T03:04:05Z","updated_on":"2024-01-02T03:04:05.5Z","fixture_ids":[3,3,1],"fixture_group_ids":[]})",
         R"({"id":1,"name":"Stage","created_by_id":"u1","created_on":"2024-01-02T03:04:05.000Z","updated_on":"2024-01-02T03:04:05.500Z","fixture_ids":[3,3,1],"fixture_group_ids":[]})"},
        {"patch empty", rt<kl::PatchPayload>(), "{}",
         R"({"id":null,"name":"","created_by_id":null,"created_on":null,"updated_on":null,"fixture_ids":null,"fixture_group_ids":null})"},
        {"profile channels as object", rt<kl::FixtureProfilePayload>(),
         R"({"id":9,"channels":[{"b":1,"a":"x"}],"color_mode":"RGB","is_template":true,"fixture_id":4,"created_by_id":"u1","name":"8ch","shared":true,"verified":true})",
         R"({"id":9,"channels":"[{\"b\":1,\"a\":\"x\"}]","color_mode":"RGB","is_template":true,"fixture_id":4,"created_by_id":"u1","created_on":null,"name":"8ch","shared":true,"updated_on":null,"verified":true})"},
        {"profile empty: name stays null", rt<kl::FixtureProfilePayload>(), "{}",
         R"({"id":null,"channels":null,"color_mode":null,"is_template":false,"fixture_id":null,"created_by_id":null,"created_on":null,"name":null,"shared":false,"updated_on":null,"verified":false})"},
        {"fixture empty", rt<kl::FixturePayload>(), "{}",
         R"({"id":null,"name":"Unnamed","created_on":null,"active_profile_id":null,"parent_fixture_id":null,"brand_id":null,"created_by_id":null,"starting_dmx_address":null,"patch_id":null,"universe":null,"unique_dmx_id":null,"device_mac":null,"device_port_index":null,"shared":false,"deprecated":false,"updated_on":null,"verified":false,"rdm_device_model":null})"},
        {"fixture numbers with fractions", rt<kl::FixturePayload>(),
         R"({"id":12.0,"name":"Par","starting_dmx_address":2.9,"universe":-1.5,"is_from_patch":true})",
         R"({"id":12,"name":"Par","created_on":null,"active_profile_id":null,"parent_fixture_id":null,"brand_id":null,"created_by_id":null,"starting_dmx_address":2,"patch_id":null,"universe":-1,"unique_dmx_id":null,"device_mac":null,"device_port_index":null,"shared":false,"deprecated":false,"updated_on":null,"verified":false,"rdm_device_model":null})"},
        {"fixture group empty", rt<kl::FixtureGroupPayload>(), "{}",
         R"({"id":null,"name":"","patch_id":null,"updated_on":null,"fixture_ids":null})"},
        {"show defaults", rt<kl::ShowPayload>(), R"({"patch_id":5,"playback_rate":2})",
         R"({"id":null,"name":"","bpm_mode":false,"default_universe":0,"default_frame_time":1000,"patch_id":5,"total_time":0,"playback_rate":2.0,"created_by_id":null,"created_on":null,"updated_on":null,"timeline_row_ids":null})"},
        {"show without rate", rt<kl::ShowPayload>(), R"({"patch_id":5})",
         R"({"id":null,"name":"","bpm_mode":false,"default_universe":0,"default_frame_time":1000,"patch_id":5,"total_time":0,"playback_rate":1.0,"created_by_id":null,"created_on":null,"updated_on":null,"timeline_row_ids":null})"},
        {"timeline row defaults", rt<kl::TimelineRowPayload>(),
         R"({"show_id":2,"timeline_frame_ids":[]})",
         R"({"id":null,"show_id":2,"fixture_group_id":null,"fixture_id":null,"layout_index":0,"name":"","created_by_id":null,"updated_on":null,"timeline_frame_ids":[]})"},
        {"timeline frame defaults", rt<kl::TimelineFramePayload>(), R"({"effect_id":1,"timeline_row_id":2})", R"({"id":null,"effect_id":1,"timeline_row_id":2,"name":"","frame_index":0,"duration":1000,"is_placeholder":false,"source_preset_id":null,"created_by_id":null,"updated_on":null})"},
        {"effect defaults", rt<kl::EffectPayload>(), "{}",
         R"({"id":null,"name":"","effect_type":"generic","channel_updates":null,"duration":1000,"sequence_parent_id":null,"sequence_index":null,"fade_from_id":null,"fade_to_id":null,"created_by_id":null})"},
        {"effect channel updates text unchanged", rt<kl::EffectPayload>(),
         R"({"id":4,"channel_updates":"[ {\"channelName\": \"color\"} ]"})",
         R"({"id":4,"name":"","effect_type":"generic","channel_updates":"[ {\"channelName\": \"color\"} ]","duration":1000,"sequence_parent_id":null,"sequence_index":null,"fade_from_id":null,"fade_to_id":null,"created_by_id":null})"},
        {"effect preset defaults", rt<kl::EffectPresetPayload>(), R"({"effect_id":8})",
         R"({"id":null,"effect_id":8,"name":"Unnamed Preset","category":null,"duration":1000,"created_by_id":null,"updated_on":null})"},
        {"panel item preset defaults", rt<kl::PanelItemPresetPayload>(),
         R"({"panel_ui":{"inhibit":true}})",
         R"({"id":null,"created_by_id":null,"name":"Unnamed Preset","item_type":"Button","panel_ui":"{\"inhibit\":true}","channel_updates":null,"category":null,"created_at":null,"updated_at":null})"},
        {"effects panel defaults", rt<kl::EffectsPanelPayload>(), R"({"patch_id":1})",
         R"({"id":null,"name":"Unnamed Effects Panel","patch_id":1,"tempo":60,"type":"show-queue","repeat":1,"created_by_id":null,"created_on":null,"updated_on":null,"show_ids":null,"panel_item_ids":null})"},
        {"effects panel item defaults", rt<kl::EffectsPanelItemPayload>(),
         R"({"effects_panel_id":1,"effect_id":2})",
         R"({"id":null,"effects_panel_id":1,"effect_id":2,"name":"Unnamed Item","layout_index":0,"slider":false,"latch":false,"panel_ui":null,"target_fixture_id":null,"target_fixture_group_id":null,"inhibitor":null,"created_by_id":null,"created_on":null,"updated_on":null})"},
        {"queue playback panel defaults", rt<kl::QueuePlaybackPanelPayload>(),
         R"({"patch_id":1,"panel_ui":[1,2]})",
         R"({"id":null,"name":"Unnamed Panel","patch_id":1,"panel_ui":"[1,2]","created_by_id":null,"created_at":null,"updated_at":null,"panel_item_ids":null})"},
        {"queue playback panel item defaults", rt<kl::QueuePlaybackPanelItemPayload>(),
         R"({"queue_playback_panel_id":3})",
         R"({"id":null,"queue_playback_panel_id":3,"name":"Unnamed Item","type":"fader","effects":null,"icon_data":null,"solo_mode":false,"solo_by_category":false,"fade_in_time":0,"fade_out_time":0,"category":"Main","fixture_group_id":null,"target_all_fixtures":false,"order_index":0,"show_id":null,"inhibitor":null,"created_by_id":null,"created_at":null,"updated_at":null})"},
        {"playback file defaults", rt<kl::PlaybackFilePayload>(), "{}",
         R"({"id":null,"name":"Untitled Playback File","frame_count":0,"filename":"","recording_length":0,"notes":null,"created_by_id":null,"created_on":null})"},
};

TEST(CloudPayloadJson, EveryClassReadsAndWritesItsTable) {
    for (const auto& c : kCases)
        EXPECT_EQ(c.run(c.in), c.out) << c.name;
}

TEST(CloudPayloadJson, ShowLinkWriterAndTextForms) {
    kl::EffectsPanelShowPayload link{.effectsPanelId = 4, .showId = 9, .layoutIndex = 2};
    EXPECT_EQ(link.toJson().dump(), R"({"effects_panel_id":4,"show_id":9,"layout_index":2})");
    EXPECT_EQ(link.toString(),
              "EffectsPanelShowPayload(effectsPanelId: 4, showId: 9, orderIndex: 2)");
    const auto patch =
        kl::PatchPayload::fromJson(Json::parse(R"({"id":1,"name":"A","fixture_ids":[1,2]})"));
    EXPECT_EQ(patch.toString(), "PatchPayload(id: 1, name: A, fixtureCount: 2, groupCount: null)");
    const auto effect = kl::EffectPayload::fromJson(Json::parse("{}"));
    EXPECT_EQ(effect.toString(), "EffectPayload(id: null, name: , type: generic, duration: 1000)");
}

// Each row must fail the read with the error named.
TEST(CloudPayloadJson, BadRowsFailTheRead) {
    struct Bad {
        const char* name;
        std::function<void()> read;
        bool format; // FormatError (date text), else MapTypeError
    };
    const auto row = [](const char* t) { return Json::parse(t); };
    const Bad cases[] = {
        {"id as text", [&] { kl::BrandPayload::fromJson(row(R"({"id":"12"})")); }, false},
        {"show without patch", [&] { kl::ShowPayload::fromJson(row(R"({"patch_id":null})")); },
         false},
        {"frame without effect",
         [&] { kl::TimelineFramePayload::fromJson(row(R"({"timeline_row_id":1})")); }, false},
        {"name as number", [&] { kl::PatchPayload::fromJson(row(R"({"name":5})")); }, false},
        {"bool as number", [&] { kl::FixturePayload::fromJson(row(R"({"shared":1})")); }, false},
        {"id list with text",
         [&] { kl::PatchPayload::fromJson(row(R"({"fixture_ids":[1,"2"]})")); }, false},
        {"id list with null",
         [&] { kl::PatchPayload::fromJson(row(R"({"fixture_ids":[1,null]})")); }, false},
        {"date as number", [&] { kl::PatchPayload::fromJson(row(R"({"created_on":5})")); }, false},
        {"date text", [&] { kl::PatchPayload::fromJson(row(R"({"created_on":"yesterday"})")); },
         true},
        {"row is a list", [&] { kl::BrandPayload::fromJson(row("[]")); }, false},
    };
    for (const auto& c : cases) {
        if (c.format)
            EXPECT_THROW(c.read(), kl::FormatError) << c.name;
        else
            EXPECT_THROW(c.read(), kl::MapTypeError) << c.name;
    }
}

TEST(CloudPayloadJson, DateTimeFormsOfTheServer) {
    struct D {
        const char* in;
        const char* out;
    };
    const D cases[] = {
        {"2024-05-01T12:30:00+00:00", "2024-05-01T12:30:00.000Z"},
        {"2024-05-01T12:30:00.123456Z", "2024-05-01T12:30:00.123456Z"},
        {"2024-05-01T12:30:00.1234567z", "2024-05-01T12:30:00.123456Z"},
        {"20240501T123000Z", "2024-05-01T12:30:00.000Z"},
        {"2024-05-01 12:30:00,5+02:00", "2024-05-01T10:30:00.500Z"},
        {"2024-05-01T12:30-0130", "2024-05-01T14:00:00.000Z"},
        {"2024-05-01T23:30:00.000001-01", "2024-05-02T00:30:00.000001Z"},
        {"+002024-05-01T00:00:00Z", "2024-05-01T00:00:00.000Z"},
        {"0001-01-01T00:00:00Z", "0001-01-01T00:00:00.000Z"},
        {"9999-12-31T23:59:59.999999Z", "9999-12-31T23:59:59.999999Z"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(kl::payload::formatDateTime(kl::payload::parseDateTime(c.in)), c.out) << c.in;
    // Without a zone the value is local; it goes back out in UTC, as the server reads it.
    {
        kltest::ZoneScope east("Asia/Kolkata");
        const auto local = kl::payload::parseDateTime("2026-12-19T21:22:37.250");
        EXPECT_FALSE(local.isUtc());
        EXPECT_EQ(kl::payload::formatDateTime(local), "2026-12-19T15:52:37.250Z");
        EXPECT_EQ(kl::payload::formatDateTime(kl::DateTime::local(2026, 12, 19, 21, 22, 37)),
                  "2026-12-19T15:52:37.000Z");
    }
    {
        kltest::ZoneScope west("America/Los_Angeles");
        EXPECT_EQ(kl::payload::formatDateTime(kl::DateTime::local(2026, 7, 1, 9, 0, 0, 0, 5)),
                  "2026-07-01T16:00:00.000005Z");
    }
    // Malformed text, and years outside 1..9999 (six digits would overflow the instant).
    for (const char* bad :
         {"2024-5-1", "2024-05-01T1", "2024-05-01T12:30:00Q", "", "12:30",
          "+012024-05-01T00:00:00Z", "+999999-12-31T23:59:59Z", "-292278-01-01T00:00:00Z",
          "0000-01-01T00:00:00Z", "-0001-01-01", "99999999999999999999-01-01"})
        EXPECT_THROW(kl::payload::parseDateTime(bad), kl::FormatError) << bad;
    // A server row with such a date is refused as a format error, not read.
    EXPECT_THROW(
        kl::payload::readDate(kl::Json{{"updated_on", "+200000-01-01T00:00:00Z"}}, "updated_on"),
        kl::FormatError);
}

} // namespace
