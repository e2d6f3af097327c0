#pragma once

// Fixed keys of the scrambling, held alike by the game and the service.
inline constexpr const char* kPasswordKey = "q3wmvk8z0plr45xnt7hy2bga9c";
inline constexpr const char* kPasswordPad = "734kfj2mdnq9s0xe";
inline constexpr const char* kBackendLoginKey = "q57xk2mwpz8v4r61-k9ta";
inline constexpr const char* kLoginTextPrefix = "mz3kq8vbx\n";
inline constexpr const char* kLoginTextSeparator = "\nqwe7rty3uio9\n";
inline constexpr const char* kLoginDataKey = "41k#mq2&87!vzpt63x";
inline constexpr const char* kScoreSalt = "Hq83mz&Kw2!pV7x(59#Tr4)bn6-Lc1y$Gd0@fs8Jk5%wq7&Ue2=zx4^Ma9,.;";
