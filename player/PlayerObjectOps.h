#pragma once
// The player kind's player operations that the connection state already
// answers: character and user numbers and the world manager's handle. The
// rest keep their neutral bodies until the player features are built.
void PlayerObjectOps_Install();
