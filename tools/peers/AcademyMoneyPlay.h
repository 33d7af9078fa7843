#pragma once
// The academy storage's money requests (13/133 withdraw, 13/135 deposit) as
// item requests of the database peer, so a test may refuse, hold or cut
// them like the rest; the guild play keeps the money and answers them.
namespace peers {

class ItemDBPlay;
class GuildPlay;

void TeachAcademyMoneyRequests(ItemDBPlay& play, GuildPlay& guilds);

} // namespace peers
