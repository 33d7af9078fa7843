#pragma once
// The build label "&serverindex" answers: the server's name and the time
// this file was compiled.

const char* ServerBuildLabel();
