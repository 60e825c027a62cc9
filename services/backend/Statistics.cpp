/*
 * Keeps one value per player and statistic, and reads the ranking from those rows. Set decides
 * when updated_at moves, and Leaderboard uses that time to break ties, so the two have to agree on
 * what it means: when the current value was reached.
 */
#include "services/backend/Statistics.h"

#include <fmt/format.h>

#include "protocol/ErrorCode.h"
#include "protocol/StandInName.h"
#include "services/backend/ApiError.h"

namespace bs {

void Statistics::Set(BackendContext& ctx, const Session& session, const std::string& name, int64_t value) {
    const int64_t now = ctx.now();
    ctx.store.Write([&](StoreTx& tx) {
        // Sending the same value again keeps the old time: 1200 reached at time 10 and set again
        // at 20 stays at 10, while 1300 set at 20 takes 20.
        tx.Exec(
            "INSERT INTO statistics (player_id, name, value, updated_at) VALUES ($1, $2, $3, $4) "
            "ON CONFLICT (player_id, name) DO UPDATE SET value = excluded.value, updated_at = CASE WHEN "
            "statistics.value = excluded.value THEN statistics.updated_at ELSE excluded.updated_at END",
            {session.playerId, name, value, now});
    });
}

GetLeaderboard::Answer Statistics::Leaderboard(BackendContext& ctx, const GetLeaderboard::Request& q) {
    if (q.statisticName != GameNames::eloStatistic)
        throw ApiError(404, ErrorCode::StatisticNotFound,
                       fmt::format("there is no statistic \"{}\"", q.statisticName),
                       {{"statistic", q.statisticName}});
    GetLeaderboard::Answer a;
    ctx.store.Read([&](StoreTx& tx) {
        auto rows = tx.Query(
            "SELECT p.display_name, s.value, p.id FROM statistics s JOIN players p ON p.id = s.player_id "
            "WHERE s.name = $1 ORDER BY s.value DESC, s.updated_at ASC, s.player_id ASC LIMIT $2 OFFSET $3",
            {q.statisticName, q.maxResults, q.startPosition});
        // Positions count from the requested offset, so a page starting at 20 numbers its rows 20,
        // 21, 22, and the top row is 0.
        int64_t position = q.startPosition;
        // A player without a name is listed by the stand-in the game shows for them, never by id.
        for (const auto& r : rows)
            a.entries.push_back({position++, StandInName::Shown(r.Text(0), r.Text(2)), r.Int(1)});
    });
    return a;
}

}  // namespace bs
