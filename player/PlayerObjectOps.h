#pragma once
// The player kind's player operations that the connection state already
// answers: character and user numbers, the world manager's handle and
// the reset of a new connection. The rest keep their neutral bodies until
// the player features are built.
void PlayerObjectOps_Install();
