<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
<context>
    <name>Batch</name>
    <message>
        <source>%1%  ·  %2 of %3 done</source>
        <translation>%1 %  ·  %2 von %3 fertig</translation>
    </message>
    <message>
        <source>  ·  %1 left</source>
        <translation>  ·  noch %1</translation>
    </message>
</context>
<context>
    <name>Desktop</name>
    <message>
        <source>Video files (%1);;All files (*)</source>
        <translation>Videodateien (%1);;Alle Dateien (*)</translation>
    </message>
    <message>
        <source>Show &amp;Details...</source>
        <translation>&amp;Details zeigen…</translation>
    </message>
    <message>
        <source>Hide &amp;Details...</source>
        <translation>&amp;Details ausblenden…</translation>
    </message>
    <message>
        <source>&amp;OK</source>
        <translation>&amp;OK</translation>
    </message>
    <message>
        <source>3D LUTs (*.cube *.CUBE);;All files (*)</source>
        <translation>3D-LUTs (*.cube *.CUBE);;Alle Dateien (*)</translation>
    </message>
</context>
<context>
    <name>Mezzanine</name>
    <message>
        <source>ffmpeg cannot decode the video of &apos;%1&apos; (%2).</source>
        <translation>ffmpeg kann das Video von „%1“ nicht dekodieren (%2).</translation>
    </message>
    <message>
        <source>Not enough space in &apos;%1&apos;: about %2 needed, %3 free.</source>
        <translation>Nicht genug Platz in „%1“: etwa %2 nötig, %3 frei.</translation>
    </message>
    <message>
        <source>%1 s</source>
        <translation>%1 s</translation>
    </message>
    <message>
        <source>An unexpected error occurred: </source>
        <translation>Ein unerwarteter Fehler ist aufgetreten: </translation>
    </message>
    <message>
        <source>Stopped.</source>
        <translation>Angehalten.</translation>
    </message>
    <message>
        <source>the picture changes size (%1); every part is fitted into %2×%3, keeping its shape</source>
        <translation>das Bild wechselt die Größe (%1); jeder Teil wird in %2×%3 eingepasst, mit seinem Seitenverhältnis</translation>
    </message>
    <message>
        <source>ffmpeg met errors decoding the video (%1); check the picture, the log &apos;%2&apos; has the details</source>
        <translation>ffmpeg stieß beim Dekodieren des Videos auf Fehler (%1); bitte das Bild prüfen, das Protokoll „%2“ nennt die Einzelheiten</translation>
    </message>
    <message>
        <source>Output cannot be read back: </source>
        <translation>Die Ausgabe lässt sich nicht zurücklesen: </translation>
    </message>
    <message>
        <source>%1 &apos;%2&apos; is kept.</source>
        <translation>%1 „%2“ bleibt erhalten.</translation>
    </message>
    <message>
        <source>Could not name the finished file &apos;%1&apos;: %2. It is kept as &apos;%3&apos;.</source>
        <translation>Die fertige Datei konnte nicht „%1“ benannt werden: %2. Sie bleibt als „%3“ erhalten.</translation>
    </message>
    <message>
        <source>Output file &apos;%1&apos; was taken meanwhile. Wrote &apos;%2&apos;.</source>
        <translation>Die Ausgabedatei „%1“ wurde inzwischen belegt. „%2“ geschrieben.</translation>
    </message>
    <message>
        <source> Its proxy is kept as &apos;%1&apos;.</source>
        <translation> Ihr Proxy bleibt als „%1“ erhalten.</translation>
    </message>
    <message>
        <source>The proxy is not right: %1 &apos;%2&apos; is finished; its proxy is kept as &apos;%3&apos;.</source>
        <translation>Der Proxy ist nicht in Ordnung: %1 „%2“ ist fertig; sein Proxy bleibt als „%3“ erhalten.</translation>
    </message>
    <message>
        <source>No space left on device in &apos;%1&apos;.%2</source>
        <translation>Kein Platz mehr auf dem Datenträger in „%1“.%2</translation>
    </message>
    <message>
        <source>Conversion failed.%1</source>
        <translation>Die Konvertierung ist fehlgeschlagen.%1</translation>
    </message>
    <message>
        <source>Conversion failed. Check %1 for details.%2</source>
        <translation>Die Konvertierung ist fehlgeschlagen. Einzelheiten in %1.%2</translation>
    </message>
    <message>
        <source> What was converted until then is kept in &apos;%1&apos;.</source>
        <translation> Was bis dahin konvertiert war, bleibt in „%1“ erhalten.</translation>
    </message>
    <message>
        <source> The partial file held no stream and was removed.</source>
        <translation> Die unvollständige Datei enthielt keinen Datenstrom und wurde entfernt.</translation>
    </message>
    <message>
        <source>&apos;%1&apos; stopped answering (a stalled disk or network mount?).%2</source>
        <translation>„%1“ antwortet nicht mehr (ein hängender Datenträger oder Netzwerk-Mount?).%2</translation>
    </message>
    <message>
        <source>Stopped: the disk &apos;%1&apos; is nearly full; &apos;%2&apos; holds the first %3.</source>
        <translation>Angehalten: Der Datenträger „%1“ ist fast voll; „%2“ enthält die ersten %3.</translation>
    </message>
    <message>
        <source>Stopped: the disk &apos;%1&apos; is nearly full.%2</source>
        <translation>Angehalten: Der Datenträger „%1“ ist fast voll.%2</translation>
    </message>
    <message>
        <source>FFmpeg not found. Please ensure FFmpeg is installed and in your PATH.</source>
        <translation>FFmpeg nicht gefunden. Bitte sicherstellen, dass FFmpeg installiert und im PATH ist.</translation>
    </message>
    <message>
        <source>Conversion stopped. &apos;%1&apos; holds the first %2.</source>
        <translation>Konvertierung angehalten. „%1“ enthält die ersten %2.</translation>
    </message>
    <message>
        <source>Conversion stopped. The partial file held no stream and was removed.</source>
        <translation>Konvertierung angehalten. Die unvollständige Datei enthielt keinen Datenstrom und wurde entfernt.</translation>
    </message>
    <message>
        <source>Conversion stopped before anything was written.</source>
        <translation>Konvertierung angehalten, bevor etwas geschrieben war.</translation>
    </message>
    <message>
        <source>Could not create the folder &apos;%1&apos;.</source>
        <translation>Der Ordner „%1“ konnte nicht angelegt werden.</translation>
    </message>
    <message>
        <source>Output file &apos;%1&apos; already exists. Trying &apos;%2&apos;.</source>
        <translation>Die Ausgabedatei „%1“ gibt es schon. Versuche „%2“.</translation>
    </message>
    <message>
        <source>Could not create &apos;%1&apos;: %2.</source>
        <translation>„%1“ konnte nicht angelegt werden: %2.</translation>
    </message>
    <message>
        <source>Making the proxy of &apos;%1&apos;: &apos;%2&apos;</source>
        <translation>Erstelle den Proxy von „%1“: „%2“</translation>
    </message>
    <message>
        <source>Converting &apos;%1&apos; to &apos;%2&apos;</source>
        <translation>Konvertiere „%1“ nach „%2“</translation>
    </message>
    <message>
        <source>Its proxy: &apos;%1&apos;</source>
        <translation>Sein Proxy: „%1“</translation>
    </message>
    <message>
        <source>No audio stream found or parsed. Output will be video-only.</source>
        <translation>Kein Tonstrom gefunden oder lesbar. Die Ausgabe enthält nur Video.</translation>
    </message>
    <message>
        <source>Analyzing input file: </source>
        <translation>Untersuche die Eingabedatei: </translation>
    </message>
    <message>
        <source>&apos;%1&apos; is already compatible with DaVinci Resolve.</source>
        <translation>„%1“ ist bereits mit DaVinci Resolve kompatibel.</translation>
    </message>
    <message>
        <source>merging video and audio</source>
        <translation>füge Video und Ton zusammen</translation>
    </message>
    <message>
        <source>%1 left</source>
        <translation>noch %1</translation>
    </message>
    <message>
        <source>What was downloaded so far stays in &apos;%1&apos;.</source>
        <translation>Was bisher heruntergeladen wurde, bleibt in „%1“.</translation>
    </message>
    <message>
        <source> yt-dlp %1 may be too old for this site; see the README on updating it.</source>
        <translation> yt-dlp %1 ist für diese Seite vielleicht zu alt; wie man es aktualisiert, steht im README.</translation>
    </message>
    <message>
        <source>yt-dlp not found. Please ensure yt-dlp is installed and in your PATH.</source>
        <translation>yt-dlp nicht gefunden. Bitte sicherstellen, dass yt-dlp installiert und im PATH ist.</translation>
    </message>
    <message>
        <source>Download stopped.</source>
        <translation>Download angehalten.</translation>
    </message>
    <message>
        <source>Error running yt-dlp: </source>
        <translation>Fehler beim Ausführen von yt-dlp: </translation>
    </message>
    <message>
        <source>yt-dlp Stderr: </source>
        <translation>yt-dlp-Fehlerausgabe: </translation>
    </message>
    <message>
        <source>No space left on device in &apos;%1&apos;. The partial download was removed.</source>
        <translation>Kein Platz mehr auf dem Datenträger in „%1“. Der unvollständige Download wurde entfernt.</translation>
    </message>
    <message>
        <source>Download failed.</source>
        <translation>Der Download ist fehlgeschlagen.</translation>
    </message>
    <message>
        <source>Download failed: %1</source>
        <translation>Der Download ist fehlgeschlagen: %1</translation>
    </message>
    <message>
        <source>Could not create a download directory in &apos;%1&apos;: %2.</source>
        <translation>In „%1“ konnte kein Download-Ordner angelegt werden: %2.</translation>
    </message>
    <message>
        <source>Not enough space in &apos;%1&apos; for the download: about %2 needed, %3 free.</source>
        <translation>Nicht genug Platz in „%1“ für den Download: etwa %2 nötig, %3 frei.</translation>
    </message>
    <message>
        <source>Stopped: the disk &apos;%1&apos; is nearly full. The partial download was removed.</source>
        <translation>Angehalten: Der Datenträger „%1“ ist fast voll. Der unvollständige Download wurde entfernt.</translation>
    </message>
    <message>
        <source>yt-dlp ended without naming a file it wrote in &apos;%1&apos;.</source>
        <translation>yt-dlp endete, ohne eine Datei zu nennen, die es in „%1“ geschrieben hat.</translation>
    </message>
    <message>
        <source>&apos;%1&apos; is a playlist; add the addresses of its videos.</source>
        <translation>„%1“ ist eine Playlist; bitte die Adressen ihrer Videos hinzufügen.</translation>
    </message>
    <message>
        <source>yt-dlp ended without writing a video file.</source>
        <translation>yt-dlp endete, ohne eine Videodatei zu schreiben.</translation>
    </message>
    <message>
        <source>Could not move the download to &apos;%1&apos;: %2.</source>
        <translation>Der Download konnte nicht nach „%1“ verschoben werden: %2.</translation>
    </message>
    <message>
        <source>&apos;%1&apos; already exists. Downloaded to &apos;%2&apos;.</source>
        <translation>„%1“ gibt es schon. Heruntergeladen nach „%2“.</translation>
    </message>
    <message>
        <source>Output directory &apos;%1&apos; for download does not exist or is not a directory.</source>
        <translation>Der Zielordner „%1“ für den Download existiert nicht oder ist kein Ordner.</translation>
    </message>
    <message>
        <source>Unknown browser &apos;%1&apos; for cookies. Choose one of: none, %2.</source>
        <translation>Unbekannter Browser „%1“ für Cookies. Zur Wahl stehen: none, %2.</translation>
    </message>
    <message>
        <source>yt-dlp %1 cannot take cookies from &apos;%2&apos;; it takes them from: %3.</source>
        <translation>yt-dlp %1 kann keine Cookies aus „%2“ lesen; es liest sie aus: %3.</translation>
    </message>
    <message>
        <source>An unexpected error occurred during download: </source>
        <translation>Beim Download ist ein unerwarteter Fehler aufgetreten: </translation>
    </message>
    <message>
        <source>Download failed: %1.</source>
        <translation>Der Download ist fehlgeschlagen: %1.</translation>
    </message>
    <message>
        <source>Error during FFmpeg conversion: </source>
        <translation>Fehler bei der Konvertierung mit FFmpeg: </translation>
    </message>
    <message>
        <source>Could not read FFmpeg log file: </source>
        <translation>Das FFmpeg-Protokoll konnte nicht gelesen werden: </translation>
    </message>
    <message>
        <source>Check %1 for details.</source>
        <translation>Einzelheiten in %1.</translation>
    </message>
    <message>
        <source>Last 10 lines of FFmpeg log:</source>
        <translation>Die letzten 10 Zeilen des FFmpeg-Protokolls:</translation>
    </message>
    <message>
        <source>the log directory &apos;%1&apos; cannot be written; this conversion&apos;s log is &apos;%2&apos;</source>
        <translation>in den Protokollordner „%1“ kann nicht geschrieben werden; das Protokoll dieser Konvertierung ist „%2“</translation>
    </message>
    <message>
        <source>no log could be written (in &apos;%1&apos; or a temporary place); converting without one</source>
        <translation>es konnte kein Protokoll geschrieben werden (weder in „%1“ noch an einem temporären Ort); konvertiere ohne</translation>
    </message>
    <message>
        <source>The folder &apos;%1&apos; does not exist.</source>
        <translation>Den Ordner „%1“ gibt es nicht.</translation>
    </message>
    <message>
        <source>&apos;%1&apos; is on a %2 mount, which tells nothing of changes: it is scanned every %3 s.</source>
        <translation>„%1“ liegt auf einem %2-Mount, der keine Änderungen meldet: Er wird alle %3 s durchsucht.</translation>
    </message>
    <message>
        <source>No change notices for &apos;%1&apos; (%2): it is scanned every %3 s.</source>
        <translation>Keine Änderungsmeldungen für „%1“ (%2): Er wird alle %3 s durchsucht.</translation>
    </message>
    <message>
        <source>The system allows no more change notices (fs.inotify.max_user_watches): &apos;%1&apos; is scanned every %2 s.</source>
        <translation>Das System erlaubt keine weiteren Änderungsmeldungen (fs.inotify.max_user_watches): „%1“ wird alle %2 s durchsucht.</translation>
    </message>
    <message>
        <source>The folder &apos;%1&apos; was unmounted.</source>
        <translation>Der Ordner „%1“ wurde ausgehängt.</translation>
    </message>
    <message>
        <source>The folder &apos;%1&apos; was moved away.</source>
        <translation>Der Ordner „%1“ wurde verschoben.</translation>
    </message>
    <message>
        <source>The folder &apos;%1&apos; was removed.</source>
        <translation>Der Ordner „%1“ wurde entfernt.</translation>
    </message>
    <message>
        <source>Source &apos;%1&apos; does not exist.</source>
        <translation>Die Quelle „%1“ gibt es nicht.</translation>
    </message>
    <message>
        <source>Source &apos;%1&apos; is a directory, not a video file.</source>
        <translation>Die Quelle „%1“ ist ein Ordner, keine Videodatei.</translation>
    </message>
    <message>
        <source>Source &apos;%1&apos; is not a regular file.</source>
        <translation>Die Quelle „%1“ ist keine gewöhnliche Datei.</translation>
    </message>
    <message>
        <source>&apos;%1&apos; is empty.</source>
        <translation>„%1“ ist leer.</translation>
    </message>
    <message>
        <source>Source &apos;%1&apos; cannot be read.</source>
        <translation>Die Quelle „%1“ kann nicht gelesen werden.</translation>
    </message>
    <message>
        <source>Source &apos;%1&apos; is a list of other files, not a video.</source>
        <translation>Die Quelle „%1“ ist eine Liste anderer Dateien, kein Video.</translation>
    </message>
    <message>
        <source>Downloading video: </source>
        <translation>Lade Video herunter: </translation>
    </message>
    <message>
        <source>The site gives no part of this video alone: all of it was fetched, and the range cut from it.</source>
        <translation>Die Seite gibt keinen Teil dieses Videos einzeln heraus: Es wurde ganz geladen und der Bereich daraus geschnitten.</translation>
    </message>
    <message>
        <source>the name is taken</source>
        <translation>der Name ist vergeben</translation>
    </message>
    <message>
        <source>every name is taken</source>
        <translation>jeder Name ist vergeben</translation>
    </message>
    <message>
        <source>The folder &apos;%1&apos; cannot be read (%2); its files are left out.</source>
        <translation>Der Ordner „%1“ kann nicht gelesen werden (%2); seine Dateien bleiben außen vor.</translation>
    </message>
    <message>
        <source>an earlier run ended before &apos;%1&apos; was finished; what it wrote is kept as &apos;%2&apos;</source>
        <translation>ein früherer Lauf endete, bevor „%1“ fertig war; was er schrieb, bleibt als „%2“ erhalten</translation>
    </message>
    <message>
        <source>an earlier run ended before &apos;%1&apos; was finished; its unplayable work file was removed</source>
        <translation>ein früherer Lauf endete, bevor „%1“ fertig war; seine nicht abspielbare Arbeitsdatei wurde entfernt</translation>
    </message>
    <message>
        <source>an earlier run ended during a download; its partial files in &apos;%1&apos; were removed</source>
        <translation>ein früherer Lauf endete während eines Downloads; seine unvollständigen Dateien in „%1“ wurden entfernt</translation>
    </message>
    <message>
        <source>Output directory &apos;%1&apos; does not exist or is not a directory.</source>
        <translation>Der Zielordner „%1“ existiert nicht oder ist kein Ordner.</translation>
    </message>
    <message>
        <source>Output directory &apos;%1&apos; is not writable.</source>
        <translation>In den Zielordner „%1“ kann nicht geschrieben werden.</translation>
    </message>
    <message>
        <source>Output holds no DNxHR video stream.</source>
        <translation>Die Ausgabe enthält keinen DNxHR-Videostrom.</translation>
    </message>
    <message>
        <source>Output holds no %1 video stream.</source>
        <translation>Die Ausgabe enthält keinen %1-Videostrom.</translation>
    </message>
    <message>
        <source>Output has the profile %1; %2 was chosen.</source>
        <translation>Die Ausgabe hat das Profil %1; gewählt war %2.</translation>
    </message>
    <message>
        <source>Output has the pixel format %1; %2 was chosen.</source>
        <translation>Die Ausgabe hat das Pixelformat %1; gewählt war %2.</translation>
    </message>
    <message>
        <source>Output is %1×%2; %3×%4 was expected.</source>
        <translation>Die Ausgabe ist %1×%2; erwartet war %3×%4.</translation>
    </message>
    <message>
        <source>Output&apos;s audio track %1 is %2; %3 was chosen.</source>
        <translation>Tonspur %1 der Ausgabe ist %2; gewählt war %3.</translation>
    </message>
    <message>
        <source>Output runs at %1 fps; %2 fps was chosen.</source>
        <translation>Die Ausgabe läuft mit %1 fps; gewählt waren %2 fps.</translation>
    </message>
    <message>
        <source>Output&apos;s video is %1 s long; the source&apos;s is %2 s.</source>
        <translation>Das Video der Ausgabe ist %1 s lang; das der Quelle %2 s.</translation>
    </message>
    <message>
        <source>Output&apos;s audio track %1 is %2 s long; the source&apos;s is %3 s.</source>
        <translation>Tonspur %1 der Ausgabe ist %2 s lang; die der Quelle %3 s.</translation>
    </message>
    <message>
        <source>Output is %1 s long; the source is %2 s.</source>
        <translation>Die Ausgabe ist %1 s lang; die Quelle %2 s.</translation>
    </message>
    <message>
        <source>subtitle track %1 (%2) is a picture format and is not carried</source>
        <translation>Untertitelspur %1 (%2) ist ein Bildformat und wird nicht übernommen</translation>
    </message>
    <message>
        <source>video copied</source>
        <translation>Video kopiert</translation>
    </message>
    <message>
        <source>HDR source: tone-mapped to SDR (BT.709) for upload</source>
        <translation>HDR-Quelle: für den Upload per Tone-Mapping auf SDR (BT.709) gebracht</translation>
    </message>
    <message>
        <source>only the first of %1 audio tracks is carried</source>
        <translation>nur die erste von %1 Tonspuren wird übernommen</translation>
    </message>
    <message>
        <source>%1-bit source</source>
        <translation>%1-Bit-Quelle</translation>
    </message>
    <message>
        <source>HDR source</source>
        <translation>HDR-Quelle</translation>
    </message>
    <message>
        <source>%1 written 8-bit at low; medium or above keeps its depth</source>
        <translation>%1 bei „low“ mit 8 Bit geschrieben; ab „medium“ bleibt die Farbtiefe erhalten</translation>
    </message>
    <message>
        <source>Source &apos;%1&apos; has no video stream.</source>
        <translation>Die Quelle „%1“ hat keinen Videostrom.</translation>
    </message>
    <message>
        <source>Could not parse the video stream info: &apos;%1&apos; is missing.</source>
        <translation>Die Angaben zum Videostrom waren nicht lesbar: „%1“ fehlt.</translation>
    </message>
    <message>
        <source>Unknown quality level &apos;%1&apos;. Choose one of: %2.</source>
        <translation>Unbekannte Qualitätsstufe „%1“. Zur Wahl stehen: %2.</translation>
    </message>
    <message>
        <source>&apos;%1&apos; is %2×%3, too small to convert.</source>
        <translation>„%1“ ist %2×%3, zu klein zum Konvertieren.</translation>
    </message>
    <message>
        <source>The video is %1×%2; the output is %3×%4, since 4:2:2 needs an even size.</source>
        <translation>Das Video ist %1×%2; die Ausgabe ist %3×%4, da 4:2:2 eine gerade Größe braucht.</translation>
    </message>
    <message>
        <source>&apos;%1&apos; is HDR, and this ffmpeg has no zscale filter (zimg) to tone-map it for upload; convert it for Resolve instead.</source>
        <translation>„%1“ ist HDR, und diesem ffmpeg fehlt der zscale-Filter (zimg), um es für den Upload per Tone-Mapping umzusetzen; bitte stattdessen für Resolve konvertieren.</translation>
    </message>
    <message>
        <source>%1 · proxy %2×%3</source>
        <translation>%1 · Proxy %2×%3</translation>
    </message>
    <message>
        <source>already compatible with DaVinci Resolve</source>
        <translation>bereits mit DaVinci Resolve kompatibel</translation>
    </message>
    <message>
        <source>%1 for %2×%3</source>
        <translation>%1 für %2×%3</translation>
    </message>
    <message>
        <source>%1 kept</source>
        <translation>%1 beibehalten</translation>
    </message>
    <message>
        <source>%1 kept · %2</source>
        <translation>%1 beibehalten · %2</translation>
    </message>
    <message>
        <source>sound to PCM</source>
        <translation>Ton nach PCM</translation>
    </message>
    <message>
        <source>sound kept</source>
        <translation>Ton beibehalten</translation>
    </message>
    <message>
        <source>top field first</source>
        <translation>oberes Halbbild zuerst</translation>
    </message>
    <message>
        <source>bottom field first</source>
        <translation>unteres Halbbild zuerst</translation>
    </message>
    <message>
        <source>variable frame rate: written at a constant %1 fps</source>
        <translation>variable Bildrate: mit konstant %1 fps geschrieben</translation>
    </message>
    <message>
        <source>, about %1 of %2 frames repeated</source>
        <translation>, etwa %1 von %2 Bildern wiederholt</translation>
    </message>
    <message>
        <source>, about %1 of %2 frames dropped</source>
        <translation>, etwa %1 von %2 Bildern ausgelassen</translation>
    </message>
    <message>
        <source>interlaced source (%1): deinterlaced to %2 fps, one frame per field</source>
        <translation>Interlaced-Quelle (%1): per Deinterlacing zu %2 fps, ein Bild je Halbbild</translation>
    </message>
    <message>
        <source>interlaced source (%1): deinterlaced, one frame per field</source>
        <translation>Interlaced-Quelle (%1): per Deinterlacing, ein Bild je Halbbild</translation>
    </message>
    <message>
        <source>The range %1 is not inside &apos;%2&apos;.</source>
        <translation>Der Bereich %1 liegt nicht in „%2“.</translation>
    </message>
    <message>
        <source>The range %1 is not inside &apos;%2&apos;, which is %3 long.</source>
        <translation>Der Bereich %1 liegt nicht in „%2“, das %3 lang ist.</translation>
    </message>
    <message>
        <source>ffprobe Stderr: </source>
        <translation>ffprobe-Fehlerausgabe: </translation>
    </message>
    <message>
        <source>ffprobe gave an answer on &apos;%1&apos; that could not be read: %2.</source>
        <translation>ffprobe gab zu „%1“ eine Antwort, die nicht lesbar war: %2.</translation>
    </message>
    <message>
        <source>not an object</source>
        <translation>kein Objekt</translation>
    </message>
    <message>
        <source>ffprobe not found. Please ensure FFmpeg is installed and in your PATH.</source>
        <translation>ffprobe nicht gefunden. Bitte sicherstellen, dass FFmpeg installiert und im PATH ist.</translation>
    </message>
    <message>
        <source>&apos;%1&apos; stopped answering (a stalled disk or network mount?).</source>
        <translation>„%1“ antwortet nicht mehr (ein hängender Datenträger oder Netzwerk-Mount?).</translation>
    </message>
    <message>
        <source>Error running ffprobe: </source>
        <translation>Fehler beim Ausführen von ffprobe: </translation>
    </message>
    <message>
        <source>ffprobe could not read &apos;%1&apos;.</source>
        <translation>ffprobe konnte „%1“ nicht lesen.</translation>
    </message>
    <message>
        <source>ffprobe could not read &apos;%1&apos;: %2.</source>
        <translation>ffprobe konnte „%1“ nicht lesen: %2.</translation>
    </message>
    <message>
        <source>Error getting video duration: could not read &apos;%1&apos; as a number of seconds</source>
        <translation>Fehler beim Ermitteln der Videolänge: „%1“ war nicht als Sekundenzahl lesbar</translation>
    </message>
    <message>
        <source>Half</source>
        <translation>Die Hälfte</translation>
    </message>
    <message>
        <source>A quarter</source>
        <translation>Ein Viertel</translation>
    </message>
    <message>
        <source>subtitle track &apos;%1&apos; could not be written: %2</source>
        <translation>Untertitelspur „%1“ konnte nicht geschrieben werden: %2</translation>
    </message>
    <message>
        <source>subtitle track &apos;%1&apos; could not be written</source>
        <translation>Untertitelspur „%1“ konnte nicht geschrieben werden</translation>
    </message>
    <message>
        <source>subtitles &apos;%1&apos; could not be named: %2</source>
        <translation>Untertitel „%1“ konnten nicht benannt werden: %2</translation>
    </message>
    <message>
        <source>%1 takes seconds, MM:SS, HH:MM:SS[.mmm] or HH:MM:SS:FF, not &apos;%2&apos;.</source>
        <translation>„%1“ nimmt Sekunden, MM:SS, HH:MM:SS[.mmm] oder HH:MM:SS:FF, nicht „%2“.</translation>
    </message>
    <message>
        <source>%1 %2 is not after %3 %4.</source>
        <translation>„%1“ %2 liegt nicht nach „%3“ %4.</translation>
    </message>
    <message>
        <source>%1–%2</source>
        <translation>%1–%2</translation>
    </message>
    <message>
        <source>%1–%2 of %3</source>
        <translation>%1–%2 von %3</translation>
    </message>
    <message>
        <source>No such file or directory: &apos;%1&apos;</source>
        <translation>Datei oder Ordner nicht gefunden: „%1“</translation>
    </message>
    <message>
        <source>Could not start &apos;%1&apos;: %2</source>
        <translation>„%1“ konnte nicht gestartet werden: %2</translation>
    </message>
    <message>
        <source>Command &apos;%1&apos; did not end when it was killed.</source>
        <translation>Der Befehl „%1“ endete nicht, als er abgebrochen wurde.</translation>
    </message>
    <message>
        <source>Command &apos;%1&apos; wrote more than %2 MB of output and was stopped.</source>
        <translation>Der Befehl „%1“ gab mehr als %2 MB aus und wurde angehalten.</translation>
    </message>
    <message>
        <source>Command &apos;%1&apos; did not finish within %2 s and was stopped.</source>
        <translation>Der Befehl „%1“ war nicht binnen %2 s fertig und wurde angehalten.</translation>
    </message>
    <message>
        <source>Command &apos;%1&apos; died with %2.</source>
        <translation>Der Befehl „%1“ wurde durch %2 beendet.</translation>
    </message>
    <message>
        <source>Command &apos;%1&apos; returned non-zero exit status %2.</source>
        <translation>Der Befehl „%1“ endete mit dem Status %2.</translation>
    </message>
    <message>
        <source>%1: not found (%2)</source>
        <translation>%1: nicht gefunden (%2)</translation>
    </message>
    <message>
        <source>(version unknown)</source>
        <translation>(Version unbekannt)</translation>
    </message>
    <message>
        <source>Watching &apos;%1&apos;; converted files go to &apos;%2&apos;.</source>
        <translation>Beobachte „%1“; konvertierte Dateien kommen nach „%2“.</translation>
    </message>
    <message>
        <source>Not tried again: &apos;%1&apos; failed before (%2); it is tried again once it changes.</source>
        <translation>Nicht erneut versucht: „%1“ ist schon einmal fehlgeschlagen (%2); es wird wieder versucht, sobald es sich ändert.</translation>
    </message>
    <message>
        <source>The watch is paused: %1 It goes on by itself once the output folder is there and has room.</source>
        <translation>Die Beobachtung pausiert: %1 Sie geht von selbst weiter, sobald der Zielordner da ist und Platz hat.</translation>
    </message>
    <message>
        <source>The watch goes on: &apos;%1&apos; is there and has %2 free.</source>
        <translation>Die Beobachtung geht weiter: „%1“ ist da und hat %2 frei.</translation>
    </message>
    <message>
        <source> The watch ends.</source>
        <translation> Die Beobachtung endet.</translation>
    </message>
    <message>
        <source>The watch&apos;s memory &apos;%1&apos; was damaged; it is set aside as &apos;%2&apos;, and failed sources will be tried again.</source>
        <translation>Der gespeicherte Stand der Beobachtung „%1“ war beschädigt; er wurde als „%2“ beiseitegelegt, und fehlgeschlagene Quellen werden erneut versucht.</translation>
    </message>
    <message>
        <source>Could not write the watch&apos;s memory &apos;%1&apos;: %2.</source>
        <translation>Der gespeicherte Stand der Beobachtung „%1“ konnte nicht geschrieben werden: %2.</translation>
    </message>
    <message>
        <source>Output has 1 audio track; the source has %1.</source>
        <translation>Die Ausgabe hat 1 Tonspur; die Quelle hat %1.</translation>
    </message>
    <message>
        <source>Output has %1 audio tracks; the source has %2.</source>
        <translation>Die Ausgabe hat %1 Tonspuren; die Quelle hat %2.</translation>
    </message>
    <message>
        <source>Removed &apos;%1&apos;, which an earlier run stopped half-way.</source>
        <translation>&apos;%1&apos; entfernt, das ein früherer Lauf auf halbem Weg abgebrochen hatte.</translation>
    </message>
    <message>
        <source>ffmpeg did no work for %1 s: a stalled disk or network mount?%2</source>
        <translation>ffmpeg hat %1 s lang nichts getan: ein hängender Datenträger oder Netzwerkspeicher?%2</translation>
    </message>
    <message>
        <source>&apos;%1&apos; is being converted on host %2.</source>
        <translation>&apos;%1&apos; wird auf dem Rechner %2 umgewandelt.</translation>
    </message>
    <message>
        <source>&apos;%1&apos; is being converted on host %2; waiting for it.</source>
        <translation>&apos;%1&apos; wird auf dem Rechner %2 umgewandelt; es wird darauf gewartet.</translation>
    </message>
    <message>
        <source>ffprobe did no work on &apos;%1&apos; for %2 s: a stalled disk or network mount?</source>
        <translation>ffprobe hat an &apos;%1&apos; %2 s lang nichts getan: ein hängender Datenträger oder Netzwerkspeicher?</translation>
    </message>
    <message>
        <source>the subtitles&apos; ffmpeg did no work for %1 s</source>
        <translation>das ffmpeg der Untertitel hat %1 s lang nichts getan</translation>
    </message>
    <message>
        <source>Command &apos;%1&apos; did no work for %2 s and was stopped.</source>
        <translation>Der Befehl &apos;%1&apos; hat %2 s lang nichts getan und wurde angehalten.</translation>
    </message>
    <message>
        <source>ffmpeg cannot decode the sound (%1) of &apos;%2&apos;.</source>
        <translation>ffmpeg kann den Ton (%1) von &apos;%2&apos; nicht decodieren.</translation>
    </message>
    <message>
        <source>ffmpeg met errors decoding the sound (%1); listen to it, the log &apos;%2&apos; has the details</source>
        <translation>ffmpeg stieß beim Decodieren des Tons (%1) auf Fehler; bitte anhören, das Protokoll &apos;%2&apos; enthält die Einzelheiten</translation>
    </message>
    <message>
        <source>Conversion failed: %1. Check %2 for details.%3</source>
        <translation>Konvertierung fehlgeschlagen: %1. Einzelheiten in %2.%3</translation>
    </message>
    <message>
        <source>Proxy file &apos;%1&apos; already exists. Trying &apos;%2&apos; for the clip and &apos;%3&apos; for its proxy.</source>
        <translation>Proxy-Datei &apos;%1&apos; existiert bereits. Versuche &apos;%2&apos; für den Clip und &apos;%3&apos; für seinen Proxy.</translation>
    </message>
    <message>
        <source>The timecode %1 counts %2 frames, but &apos;%3&apos; has %4 a second.</source>
        <translation>Der Timecode %1 zählt %2 Bilder, aber &apos;%3&apos; hat %4 pro Sekunde.</translation>
    </message>
    <message>
        <source>The out point %1 is not after the in point %2 at the %3 frames a second of &apos;%4&apos;.</source>
        <translation>Der Endpunkt %1 liegt bei den %3 Bildern pro Sekunde von &apos;%4&apos; nicht nach dem Startpunkt %2.</translation>
    </message>
    <message>
        <source>%1 %2 lies more than a day into the source.</source>
        <translation>%1 %2 liegt mehr als einen Tag nach dem Anfang der Quelle.</translation>
    </message>
    <message>
        <source>%1 %2 counts %3 frames; no video has that many a second.</source>
        <translation>%1 %2 zählt %3 Bilder; so viele pro Sekunde hat kein Video.</translation>
    </message>
    <message>
        <source>&apos;%1&apos; is a link to &apos;%2&apos;, outside the watched folder: passed over (--follow-links takes such links).</source>
        <translation>&apos;%1&apos; ist eine Verknüpfung auf &apos;%2&apos; außerhalb des beobachteten Ordners: übergangen (--follow-links nimmt solche Verknüpfungen).</translation>
    </message>
    <message>
        <source>an earlier run ended during a download; what it fetched plays and is kept as &apos;%1&apos;</source>
        <translation>ein früherer Lauf endete während eines Downloads; was er geholt hat, lässt sich abspielen und ist als &apos;%1&apos; behalten</translation>
    </message>
    <message>
        <source>&apos;%1&apos; is set aside: %2 It is tried again once the output folder has more room; the watch goes on with the rest.</source>
        <translation>&apos;%1&apos; ist zurückgestellt: %2 Es wird erneut versucht, sobald der Ausgabeordner mehr Platz hat; die Überwachung macht mit dem Rest weiter.</translation>
    </message>
    <message>
        <source>&apos;%1&apos; is tried again: the output folder has %2 free now.</source>
        <translation>&apos;%1&apos; wird erneut versucht: Der Ausgabeordner hat jetzt %2 frei.</translation>
    </message>
    <message>
        <source>could not rename &apos;%1&apos;: %2</source>
        <translation>&apos;%1&apos; konnte nicht umbenannt werden: %2</translation>
    </message>
    <message>
        <source>could not rename &apos;%1&apos; to &apos;%2&apos;: %3</source>
        <translation>&apos;%1&apos; konnte nicht in &apos;%2&apos; umbenannt werden: %3</translation>
    </message>
    <message>
        <source>&apos;%1&apos; changed after it was converted: it was converted again into &apos;%2&apos;, and the earlier output, made from the file as it was then, is kept as &apos;%3&apos;.</source>
        <translation>&apos;%1&apos; hat sich nach der Konvertierung geändert: Es wurde erneut nach &apos;%2&apos; konvertiert, und die frühere Ausgabe, aus der damaligen Datei erstellt, ist als &apos;%3&apos; behalten.</translation>
    </message>
    <message>
        <source>&apos;%1&apos; was converted again, but %2</source>
        <translation>&apos;%1&apos; wurde erneut konvertiert, aber %2</translation>
    </message>
    <message>
        <source>The field order could not be stated in &apos;%1&apos;.</source>
        <translation>Die Halbbildfolge konnte in „%1“ nicht vermerkt werden.</translation>
    </message>
    <message>
        <source>Frame %1 of the output (at %2 s) does not match the source: its %3 plane is at %4 dB PSNR, and a right picture has at least %5 dB.</source>
        <translation>Bild %1 der Ausgabe (bei %2 s) passt nicht zur Quelle: seine %3-Ebene liegt bei %4 dB PSNR, ein richtiges Bild hat mindestens %5 dB.</translation>
    </message>
    <message>
        <source>the camera&apos;s telemetry track (gpmd) is not carried</source>
        <translation>die Telemetriespur der Kamera (gpmd) wird nicht übernommen</translation>
    </message>
    <message>
        <source>closed captions (EIA-608) are not carried</source>
        <translation>Untertitel für Hörgeschädigte (EIA-608) werden nicht übernommen</translation>
    </message>
    <message>
        <source>4:4:4 source written 4:2:2 at %1; high or archive keeps its colour detail</source>
        <translation>4:4:4-Quelle bei %1 in 4:2:2 geschrieben; high oder archive behält ihre Farbauflösung</translation>
    </message>
    <message>
        <source>%1 kept for Resolve Studio, which decodes it on an NVIDIA GPU only</source>
        <translation>%1 für Resolve Studio beibehalten, das es nur auf einer NVIDIA-GPU dekodiert</translation>
    </message>
    <message>
        <source>raw Motion JPEG states no frame rate: read at %1 fps</source>
        <translation>rohes Motion JPEG nennt keine Bildrate: mit %1 fps gelesen</translation>
    </message>
    <message>
        <source>telecined film (3:2 pulldown): returned to its 23.976 fps</source>
        <translation>Film im Telecine (3:2-Pulldown): auf seine 23,976 fps zurückgeführt</translation>
    </message>
    <message>
        <source>frame rate %1 written as the standard %2 fps</source>
        <translation>Bildrate %1 als die übliche Rate %2 fps geschrieben</translation>
    </message>
    <message>
        <source>%1: written as %2 to keep its depth</source>
        <translation>%1: als %2 geschrieben, um die Farbtiefe zu erhalten</translation>
    </message>
    <message>
        <source>source with alpha: written as %1, which keeps it</source>
        <translation>Quelle mit Alphakanal: als %1 geschrieben, das ihn erhält</translation>
    </message>
    <message>
        <source>the source&apos;s alpha is not kept at %1; high or archive keeps it</source>
        <translation>der Alphakanal der Quelle bleibt bei %1 nicht erhalten; high oder archive erhalten ihn</translation>
    </message>
    <message>
        <source>4:4:4 source: written as %1 to keep its colour detail</source>
        <translation>4:4:4-Quelle: als %1 geschrieben, um die Farbauflösung zu erhalten</translation>
    </message>
    <message>
        <source>&apos;%1&apos; is %2×%3; %6 needs a frame of at least %4×%5.</source>
        <translation>„%1“ ist %2×%3; %6 braucht ein Bild von mindestens %4×%5.</translation>
    </message>
    <message>
        <source>&apos;%1&apos; is %2×%3; %5 takes frames of at most %4×%4.</source>
        <translation>„%1“ ist %2×%3; %5 nimmt Bilder von höchstens %4×%4.</translation>
    </message>
    <message>
        <source>The clip is %1×%2, smaller than the %3×%4 a %5 proxy needs: no proxy is made.</source>
        <translation>Der Clip ist %1×%2, kleiner als die %3×%4, die ein %5-Proxy braucht: Es wird kein Proxy erstellt.</translation>
    </message>
    <message>
        <source>%1 of %2×%3 is smaller than %6 writes; the proxy is %4×%5.</source>
        <translation>%1 von %2×%3 ist kleiner, als %6 schreibt; der Proxy ist %4×%5.</translation>
    </message>
    <message>
        <source>The room ledger &apos;%1&apos; cannot be opened: %2.</source>
        <translation>Die Platzliste &apos;%1&apos; des Ordners kann nicht geöffnet werden: %2.</translation>
    </message>
    <message>
        <source>it is a symbolic link</source>
        <translation>sie ist ein symbolischer Link</translation>
    </message>
    <message>
        <source>The room ledger &apos;%1&apos; is not a regular file.</source>
        <translation>Die Platzliste &apos;%1&apos; des Ordners ist keine gewöhnliche Datei.</translation>
    </message>
    <message>
        <source>%1; the folder&apos;s file system may refuse the &apos;%2&apos; in the name</source>
        <translation>%1; das Dateisystem des Ordners nimmt womöglich kein &apos;%2&apos; im Namen</translation>
    </message>
    <message>
        <source>Output directory &apos;%1&apos; went away during the conversion.</source>
        <translation>Der Ausgabeordner &apos;%1&apos; ist während der Konvertierung verschwunden.</translation>
    </message>
    <message>
        <source>&apos;%1&apos;: took over the claim of host %2, silent for %3 s.</source>
        <translation>&apos;%1&apos;: Anspruch von Host %2 übernommen, der seit %3 s schweigt.</translation>
    </message>
    <message>
        <source>Conversion stopped while its output was checked. &apos;%1&apos; holds the whole conversion, unchecked.</source>
        <translation>Konvertierung während der Prüfung ihrer Ausgabe angehalten. &apos;%1&apos; enthält die ganze Konvertierung, ungeprüft.</translation>
    </message>
    <message>
        <source>&apos;%1&apos; is another name of &apos;%2&apos; (a link to the same file), which is converted once: passed over.</source>
        <translation>&apos;%1&apos; ist ein weiterer Name von &apos;%2&apos; (ein Link auf dieselbe Datei), die einmal konvertiert wird: übergangen.</translation>
    </message>
    <message>
        <source>the source&apos;s alpha is not kept in %1; %2 (--codec %3) at high or archive keeps it</source>
        <translation>der Alphakanal der Quelle bleibt in %1 nicht erhalten; %2 (--codec %3) bei high oder archive behält ihn</translation>
    </message>
    <message>
        <source>the source&apos;s alpha is not kept in %1</source>
        <translation>der Alphakanal der Quelle bleibt in %1 nicht erhalten</translation>
    </message>
    <message>
        <source>&apos;%1&apos; cannot be read: its index (the moov atom) is missing, as in a recording cut short before it was closed.</source>
        <translation>&apos;%1&apos; kann nicht gelesen werden: sein Index (das moov-Atom) fehlt, wie bei einer Aufnahme, die abbrach, bevor sie geschlossen wurde.</translation>
    </message>
    <message>
        <source>%1%2 s at %3 s</source>
        <translation>%1%2 s bei %3 s</translation>
    </message>
    <message>
        <source>the timestamps jump (%1), as a recorder&apos;s clock may: picture and sound written without the gap, in step</source>
        <translation>die Zeitstempel springen (%1), wie es die Uhr eines Rekorders tun kann: Bild und Ton ohne die Lücke geschrieben, synchron</translation>
    </message>
    <message>
        <source>%1×%2 picture</source>
        <translation>Bild %1×%2</translation>
    </message>
    <message>
        <source>1 sound track</source>
        <translation>1 Tonspur</translation>
    </message>
    <message>
        <source>%1 sound tracks</source>
        <translation>%1 Tonspuren</translation>
    </message>
    <message>
        <source> in %1</source>
        <translation> in %1</translation>
    </message>
    <message>
        <source>Source &apos;%1&apos; holds no programme %2; it holds %3.</source>
        <translation>Die Quelle „%1“ enthält kein Programm %2; sie enthält %3.</translation>
    </message>
    <message>
        <source>programme %1 converted; left out: programme %2 (--program chooses another)</source>
        <translation>Programm %1 umgewandelt; ausgelassen: Programm %2 (--program wählt ein anderes)</translation>
    </message>
    <message>
        <source>the timestamps wrap around at %1 s (an MPEG clock starts again after 26.5 hours): picture and sound written across it, in step</source>
        <translation>die Zeitstempel laufen bei %1 s über (eine MPEG-Uhr beginnt nach 26,5 Stunden von vorn): Bild und Ton darüber hinweg geschrieben, synchron</translation>
    </message>
    <message>
        <source>The lock &apos;%1&apos; cannot be written.</source>
        <translation>Die Sperre &apos;%1&apos; kann nicht geschrieben werden.</translation>
    </message>
    <message>
        <source>The lock &apos;%1&apos; cannot be made: %2.</source>
        <translation>Die Sperre &apos;%1&apos; kann nicht angelegt werden: %2.</translation>
    </message>
    <message>
        <source>The lock &apos;%1&apos; is not a regular file.</source>
        <translation>Die Sperre &apos;%1&apos; ist keine gewöhnliche Datei.</translation>
    </message>
    <message>
        <source>Running the finish command on &apos;%1&apos;</source>
        <translation>Führe den Abschlussbefehl für „%1“ aus</translation>
    </message>
    <message>
        <source>The finish command on &apos;%1&apos; was stopped.</source>
        <translation>Der Abschlussbefehl für „%1“ wurde angehalten.</translation>
    </message>
    <message>
        <source>The finish command on &apos;%1&apos; ran past its time limit of %2 s and was stopped.</source>
        <translation>Der Abschlussbefehl für „%1“ lief über seine Zeitgrenze von %2 s hinaus und wurde angehalten.</translation>
    </message>
    <message>
        <source>The finish command on &apos;%1&apos; failed: %2</source>
        <translation>Der Abschlussbefehl für „%1“ ist fehlgeschlagen: %2</translation>
    </message>
    <message>
        <source>The name template is empty; the default is {stem}_DR_compatible.</source>
        <translation>Die Namensvorlage ist leer; die Vorgabe ist {stem}_DR_compatible.</translation>
    </message>
    <message>
        <source>The name template &apos;%1&apos; would leave the output folder: it may hold no &apos;/&apos; and no &apos;..&apos;.</source>
        <translation>Die Namensvorlage „%1“ würde den Zielordner verlassen: Sie darf kein „/“ und kein „..“ enthalten.</translation>
    </message>
    <message>
        <source>Unknown field &apos;{%1}&apos; in the name template; the fields are {%2}.</source>
        <translation>Unbekanntes Feld „{%1}“ in der Namensvorlage; die Felder sind {%2}.</translation>
    </message>
    <message>
        <source>The name template &apos;%1&apos; has a brace that closes no field.</source>
        <translation>Die Namensvorlage „%1“ hat eine Klammer, die kein Feld schließt.</translation>
    </message>
    <message>
        <source>The preset &apos;%1&apos; holds &apos;%2&apos;, which is no choice a preset keeps.</source>
        <translation>Die Vorlage „%1“ enthält „%2“, was keine Auswahl ist, die eine Vorlage speichert.</translation>
    </message>
    <message>
        <source>The preset &apos;%1&apos; gives &apos;%2&apos; a value; it is on (true) or off (false).</source>
        <translation>Die Vorlage „%1“ gibt „%2“ einen Wert; es ist an (true) oder aus (false).</translation>
    </message>
    <message>
        <source>The preset &apos;%1&apos; gives &apos;%2&apos; a value that is no text.</source>
        <translation>Die Vorlage „%1“ gibt „%2“ einen Wert, der kein Text ist.</translation>
    </message>
    <message>
        <source>The preset &apos;%1&apos; cannot be taken: %2</source>
        <translation>Die Vorlage „%1“ lässt sich nicht übernehmen: %2</translation>
    </message>
    <message>
        <source>A preset needs a name.</source>
        <translation>Eine Vorlage braucht einen Namen.</translation>
    </message>
    <message>
        <source>&apos;%1&apos; cannot name a preset: a name has no &apos;/&apos; or &apos;..&apos; and does not begin with a dot.</source>
        <translation>„%1“ kann keine Vorlage benennen: Ein Name enthält kein „/“ und kein „..“ und beginnt nicht mit einem Punkt.</translation>
    </message>
    <message>
        <source>There is no preset &apos;%1&apos; (%2).</source>
        <translation>Es gibt keine Vorlage „%1“ (%2).</translation>
    </message>
    <message>
        <source>The preset &apos;%1&apos; cannot be read: %2.</source>
        <translation>Die Vorlage „%1“ lässt sich nicht lesen: %2.</translation>
    </message>
    <message>
        <source>The preset &apos;%1&apos; is too large to be a preset.</source>
        <translation>Die Vorlage „%1“ ist zu groß für eine Vorlage.</translation>
    </message>
    <message>
        <source>The preset &apos;%1&apos; is no preset this program wrote (%2).</source>
        <translation>Die Vorlage „%1“ ist keine Vorlage, die dieses Programm geschrieben hat (%2).</translation>
    </message>
    <message>
        <source>The preset &apos;%1&apos; could not be written: %2.</source>
        <translation>Die Vorlage „%1“ konnte nicht geschrieben werden: %2.</translation>
    </message>
    <message>
        <source>The preset &apos;%1&apos; could not be deleted: %2.</source>
        <translation>Die Vorlage „%1“ konnte nicht gelöscht werden: %2.</translation>
    </message>
    <message>
        <source>Cannot read the LUT &apos;%1&apos;: %2.</source>
        <translation>Die LUT „%1“ lässt sich nicht lesen: %2.</translation>
    </message>
    <message>
        <source>&apos;%1&apos; is no 3D LUT in the .cube form: it is larger than any.</source>
        <translation>„%1“ ist keine 3D-LUT im .cube-Format: Sie ist größer als jede.</translation>
    </message>
    <message>
        <source>&apos;%1&apos; is a 1D LUT; a 3D LUT (.cube) is needed.</source>
        <translation>„%1“ ist eine 1D-LUT; nötig ist eine 3D-LUT (.cube).</translation>
    </message>
    <message>
        <source>&apos;%1&apos; is not a whole 3D LUT: line %2 is not three numbers.</source>
        <translation>„%1“ ist keine vollständige 3D-LUT: Zeile %2 sind nicht drei Zahlen.</translation>
    </message>
    <message>
        <source>&apos;%1&apos; is no 3D LUT in the .cube form: it names no LUT_3D_SIZE from 2 to 256.</source>
        <translation>„%1“ ist keine 3D-LUT im .cube-Format: Sie nennt keine LUT_3D_SIZE von 2 bis 256.</translation>
    </message>
    <message>
        <source>&apos;%1&apos; ends after %2 of the %3 points its LUT_3D_SIZE asks for.</source>
        <translation>„%1“ endet nach %2 der %3 Punkte, die ihre LUT_3D_SIZE verlangt.</translation>
    </message>
    <message>
        <source>A LUT for the proxies alone needs proxies to be made.</source>
        <translation>Eine LUT nur für die Proxys setzt voraus, dass Proxys entstehen.</translation>
    </message>
    <message>
        <source>Text is burnt into review copies only, the proxies or the upload file, never into the clip for DaVinci Resolve: make proxies to have it there.</source>
        <translation>Text wird nur in Ansichtskopien eingebrannt, die Proxys oder die Datei zum Hochladen, nie in den Clip für DaVinci Resolve: Für ihn dort bitte Proxys erstellen.</translation>
    </message>
    <message>
        <source>Burnt-in text needs the font %1 (Debian&apos;s fonts-dejavu-core).</source>
        <translation>Eingebrannter Text braucht die Schrift %1 (Debians fonts-dejavu-core).</translation>
    </message>
    <message>
        <source>&apos;%1&apos; has %2 sound tracks; there is no track %3 to keep.</source>
        <translation>„%1“ hat %2 Tonspuren; eine Spur %3 zum Behalten gibt es nicht.</translation>
    </message>
    <message>
        <source>Channels are split into tracks of their own for DaVinci Resolve; the upload file has one sound track.</source>
        <translation>Kanäle werden für DaVinci Resolve in eigene Spuren aufgeteilt; die Datei zum Hochladen hat eine Tonspur.</translation>
    </message>
    <message>
        <source>Could not make a temporary folder for the LUTs: %1.</source>
        <translation>Für die LUTs ließ sich kein temporärer Ordner anlegen: %1.</translation>
    </message>
    <message>
        <source>Could not write the name to burn in: %1.</source>
        <translation>Der einzubrennende Name ließ sich nicht schreiben: %1.</translation>
    </message>
    <message>
        <source>Could not open the temporary folder for the LUTs: %1.</source>
        <translation>Der temporäre Ordner für die LUTs ließ sich nicht öffnen: %1.</translation>
    </message>
</context>
<context>
    <name>Opening</name>
    <message>
        <source>Could not open</source>
        <translation>Konnte nicht geöffnet werden</translation>
    </message>
    <message>
        <source>No program on this desktop opened %1:

%2

Copy the path to open it in a program of your choice.</source>
        <translation>Kein Programm auf diesem Desktop hat %1 geöffnet:

%2

Den Pfad kopieren, um es in einem Programm Ihrer Wahl zu öffnen.</translation>
    </message>
    <message>
        <source>Copy &amp;Path</source>
        <translation>&amp;Pfad kopieren</translation>
    </message>
    <message>
        <source>&amp;Close</source>
        <translation>&amp;Schließen</translation>
    </message>
</context>
<context>
    <name>Presentation</name>
    <message>
        <source>

Notes:
</source>
        <translation>

Hinweise:
</translation>
    </message>
    <message>
        <source> and its proxy</source>
        <translation> und sein Proxy</translation>
    </message>
    <message>
        <source>

Passed over, as they can&apos;t be read:
</source>
        <translation>

Übersprungen, weil sie nicht lesbar sind:
</translation>
    </message>
    <message>
        <source>

1 source was cancelled.</source>
        <translation>

1 Quelle wurde abgebrochen.</translation>
    </message>
    <message>
        <source>

%1 sources were cancelled.</source>
        <translation>

%1 Quellen wurden abgebrochen.</translation>
    </message>
    <message>
        <source>only its proxy</source>
        <translation>nur sein Proxy</translation>
    </message>
    <message>
        <source> · about </source>
        <translation> · etwa </translation>
    </message>
    <message>
        <source>nothing to write</source>
        <translation>nichts zu schreiben</translation>
    </message>
    <message>
        <source>about </source>
        <translation>etwa </translation>
    </message>
    <message>
        <source>Checking %1 of %2…</source>
        <translation>Prüfe %1 von %2…</translation>
    </message>
    <message>
        <source>%1 converting</source>
        <translation>%1 in Konvertierung</translation>
    </message>
    <message>
        <source>%1 downloading</source>
        <translation>%1 im Download</translation>
    </message>
    <message>
        <source>%1 of %2 done</source>
        <translation>%1 von %2 fertig</translation>
    </message>
    <message>
        <source>Log: </source>
        <translation>Protokoll: </translation>
    </message>
    <message>
        <source>Last 10 lines of log:</source>
        <translation>Die letzten 10 Zeilen des Protokolls:</translation>
    </message>
    <message>
        <source>Could not read log file: </source>
        <translation>Das Protokoll konnte nicht gelesen werden: </translation>
    </message>
    <message>
        <source>Error</source>
        <translation>Fehler</translation>
    </message>
    <message>
        <source>An error occurred: </source>
        <translation>Ein Fehler ist aufgetreten: </translation>
    </message>
    <message>
        <source>Converted %1 of %2 sources.</source>
        <translation>%1 von %2 Quellen konvertiert.</translation>
    </message>
    <message>
        <source>Failed:</source>
        <translation>Fehlgeschlagen:</translation>
    </message>
    <message>
        <source>&amp;OK</source>
        <translation>&amp;OK</translation>
    </message>
    <message>
        <source>Open &amp;Folder</source>
        <translation>Ordner ö&amp;ffnen</translation>
    </message>
    <message>
        <source>

1 source was converted already; it was passed over.</source>
        <translation>

1 Quelle war bereits konvertiert; sie wurde übersprungen.</translation>
    </message>
    <message>
        <source>

%1 sources were converted already; they were passed over.</source>
        <translation>

%1 Quellen waren bereits konvertiert; sie wurden übersprungen.</translation>
    </message>
    <message>
        <source>Success</source>
        <translation>Erfolg</translation>
    </message>
    <message>
        <source>The source was converted already, in %1; nothing new was written.</source>
        <translation>Die Quelle war bereits konvertiert, in %1; nichts Neues wurde geschrieben.</translation>
    </message>
    <message>
        <source>All %1 sources were converted already, in %2; nothing new was written.</source>
        <translation>Alle %1 Quellen waren bereits konvertiert, in %2; nichts Neues wurde geschrieben.</translation>
    </message>
    <message>
        <source>and %1 more</source>
        <translation>und %1 weitere</translation>
    </message>
    <message>
        <source>Conversion completed successfully!

Wrote %1 in %2.</source>
        <translation>Die Konvertierung ist gelungen!

%1 in %2 geschrieben.</translation>
    </message>
    <message>
        <source>%1 failed</source>
        <translation>%1 fehlgeschlagen</translation>
    </message>
    <message>
        <source>%1 cancelled</source>
        <translation>%1 abgebrochen</translation>
    </message>
    <message>
        <source>%1 of %2 converted</source>
        <translation>%1 von %2 konvertiert</translation>
    </message>
    <message>
        <source>Conversion failed</source>
        <translation>Konvertierung fehlgeschlagen</translation>
    </message>
    <message>
        <source>Conversion cancelled</source>
        <translation>Konvertierung abgebrochen</translation>
    </message>
    <message>
        <source>%1 of %2 sources converted.</source>
        <translation>%1 von %2 Quellen konvertiert.</translation>
    </message>
    <message>
        <source>Conversion successful</source>
        <translation>Konvertierung gelungen</translation>
    </message>
    <message>
        <source>%1 sources converted.</source>
        <translation>%1 Quellen konvertiert.</translation>
    </message>
    <message>
        <source>Conversion completed successfully!</source>
        <translation>Die Konvertierung ist gelungen!</translation>
    </message>
    <message>
        <source>%1 converted</source>
        <translation>%1 konvertiert</translation>
    </message>
    <message>
        <source>%1 could not be read</source>
        <translation>%1 nicht lesbar</translation>
    </message>
    <message>
        <source>%1 files</source>
        <translation>%1 Dateien</translation>
    </message>
    <message>
        <source>1 proxy</source>
        <translation>1 Proxy</translation>
    </message>
    <message>
        <source>%1 proxies</source>
        <translation>%1 Proxys</translation>
    </message>
    <message>
        <source>1 clip and %1</source>
        <translation>1 Clip und %1</translation>
    </message>
    <message>
        <source>%1 clips and %2</source>
        <translation>%1 Clips und %2</translation>
    </message>
    <message>
        <source>Conversion completed successfully!

Wrote %1 in %2:
%3</source>
        <translation>Die Konvertierung ist gelungen!

%1 in %2 geschrieben:
%3</translation>
    </message>
    <message>
        <source>track %1</source>
        <translation>Spur %1</translation>
    </message>
    <message>
        <source>tracks %1</source>
        <translation>Spuren %1</translation>
    </message>
    <message>
        <source>1 mono track</source>
        <translation>1 Monospur</translation>
    </message>
    <message>
        <source>%1 mono tracks</source>
        <translation>%1 Monospuren</translation>
    </message>
</context>
<context>
    <name>WindowHelp</name>
    <message>
        <source>Opens the Video Converter window with the sources listed.</source>
        <translation>Öffnet das Fenster des Videokonverters mit den genannten Quellen.</translation>
    </message>
    <message>
        <source>Video files, folders of them, or http:// and https:// addresses.</source>
        <translation>Videodateien, Ordner davon oder Adressen mit http:// und https://.</translation>
    </message>
    <message>
        <source>[SOURCE...]</source>
        <translation>[QUELLE…]</translation>
    </message>
</context>
<context>
    <name>mezzanine::AddressField</name>
    <message>
        <source>&amp;URL:</source>
        <translation>U&amp;RL:</translation>
    </message>
    <message>
        <source>&apos;%1&apos; is neither a web address nor a file or folder</source>
        <translation>„%1“ ist weder eine Webadresse noch eine Datei oder ein Ordner</translation>
    </message>
</context>
<context>
    <name>mezzanine::ChoicesPanel</name>
    <message>
        <source>low</source>
        <translation>niedrig</translation>
    </message>
    <message>
        <source>medium</source>
        <translation>mittel</translation>
    </message>
    <message>
        <source>high</source>
        <translation>hoch</translation>
    </message>
    <message>
        <source>archive</source>
        <translation>Archiv</translation>
    </message>
    <message>
        <source>none</source>
        <translation>keine</translation>
    </message>
    <message>
        <source>free</source>
        <translation>kostenlos</translation>
    </message>
    <message>
        <source>studio</source>
        <translation>Studio</translation>
    </message>
    <message>
        <source>Skip files conver&amp;ted before</source>
        <translation>Früher konver&amp;tierte Dateien überspringen</translation>
    </message>
    <message>
        <source>&amp;Quality:</source>
        <translation>&amp;Qualität:</translation>
    </message>
    <message>
        <source>Coo&amp;kies from Browser:</source>
        <translation>&amp;Cookies aus Browser:</translation>
    </message>
    <message>
        <source>&amp;Edition:</source>
        <translation>Ed&amp;ition:</translation>
    </message>
    <message>
        <source>DaVinci Resolve Studio decodes H.264 and H.265: those are kept, and only the sound is converted.</source>
        <translation>DaVinci Resolve Studio dekodiert H.264 und H.265: Diese bleiben erhalten, nur der Ton wird konvertiert.</translation>
    </message>
    <message>
        <source>M&amp;ake:</source>
        <translation>&amp;Art:</translation>
    </message>
    <message>
        <source>Co&amp;dec:</source>
        <translation>&amp;Schnitt-Codec:</translation>
    </message>
    <message>
        <source>Pro&amp;xies:</source>
        <translation>Pro&amp;xys:</translation>
    </message>
    <message>
        <source>None</source>
        <translation>Keine</translation>
    </message>
    <message>
        <source>Half size</source>
        <translation>Halbe Größe</translation>
    </message>
    <message>
        <source>Quarter size</source>
        <translation>Viertelgröße</translation>
    </message>
    <message>
        <source>A small %1 copy of each clip in a Proxy folder beside it, which DaVinci Resolve plays instead and links by name.</source>
        <translation>Eine kleine %1-Kopie jedes Clips in einem Ordner Proxy daneben, die DaVinci Resolve stattdessen abspielt und über den Namen verknüpft.</translation>
    </message>
    <message>
        <source>Proxies are made for DaVinci Resolve, not for this file.</source>
        <translation>Proxys entstehen für DaVinci Resolve, nicht für diese Datei.</translation>
    </message>
    <message>
        <source>The edition tells which DaVinci Resolve reads the .mov; this file is made the same for every edition.</source>
        <translation>Die Edition sagt, welches DaVinci Resolve die .mov liest; diese Datei entsteht für jede Edition gleich.</translation>
    </message>
    <message>
        <source>This file is written in %1 only.</source>
        <translation>Diese Datei wird nur in %1 geschrieben.</translation>
    </message>
    <message>
        <source>The edit codec of the .mov: DNxHR or ProRes, both read by every DaVinci Resolve on Linux. The hint below says what a minute of the first source takes.</source>
        <translation>Der Schnitt-Codec der .mov: DNxHR oder ProRes, beide liest jedes DaVinci Resolve unter Linux. Der Hinweis darunter sagt, was eine Minute der ersten Quelle belegt.</translation>
    </message>
    <message>
        <source> · nothing to write</source>
        <translation> · nichts zu schreiben</translation>
    </message>
    <message>
        <source>%1 · about %2 per minute</source>
        <translation>%1 · etwa %2 pro Minute</translation>
    </message>
</context>
<context>
    <name>mezzanine::Conversion</name>
    <message>
        <source>Starting...</source>
        <translation>Starte…</translation>
    </message>
    <message>
        <source>Not enough space</source>
        <translation>Nicht genug Platz</translation>
    </message>
    <message>
        <source>The listed sources need about %1 in &apos;%2&apos;, and %3 is free.

Convert anyway? Each source that no longer fits then fails before it starts.</source>
        <translation>Die aufgeführten Quellen brauchen etwa %1 in „%2“, und %3 ist frei.

Trotzdem konvertieren? Jede Quelle, die dann nicht mehr passt, schlägt fehl, bevor sie beginnt.</translation>
    </message>
    <message>
        <source>&amp;Don&apos;t Convert</source>
        <translation>&amp;Nicht konvertieren</translation>
    </message>
    <message>
        <source>Convert &amp;Anyway</source>
        <translation>&amp;Trotzdem konvertieren</translation>
    </message>
    <message>
        <source>Ready</source>
        <translation>Bereit</translation>
    </message>
    <message>
        <source>Quit</source>
        <translation>Beenden</translation>
    </message>
    <message>
        <source>A conversion is running. Stop it and quit?

What was converted so far stays in a valid file.</source>
        <translation>Eine Konvertierung läuft. Anhalten und beenden?

Was bisher konvertiert ist, bleibt in einer gültigen Datei.</translation>
    </message>
    <message>
        <source>&amp;Stop and Quit</source>
        <translation>&amp;Anhalten und beenden</translation>
    </message>
    <message>
        <source>&amp;Keep Converting</source>
        <translation>&amp;Weiter konvertieren</translation>
    </message>
    <message>
        <source>Stopping...</source>
        <translation>Halte an…</translation>
    </message>
</context>
<context>
    <name>mezzanine::Frame</name>
    <message>
        <source>by quillbeck</source>
        <translation>von quillbeck</translation>
    </message>
    <message>
        <source>the address</source>
        <translation>die Adresse</translation>
    </message>
</context>
<context>
    <name>mezzanine::JobPanel</name>
    <message>
        <source>&amp;Convert</source>
        <translation>&amp;Konvertieren</translation>
    </message>
    <message>
        <source>&amp;Pause</source>
        <translation>&amp;Pause</translation>
    </message>
    <message>
        <source>Holds the running conversion; Resume goes on where it stopped.</source>
        <translation>Hält die laufende Konvertierung an; Fortsetzen macht dort weiter, wo sie stand.</translation>
    </message>
    <message>
        <source>Ca&amp;ncel</source>
        <translation>Abbrec&amp;hen</translation>
    </message>
    <message>
        <source>Progress</source>
        <translation>Fortschritt</translation>
    </message>
    <message>
        <source>Ready</source>
        <translation>Bereit</translation>
    </message>
    <message>
        <source>%1%</source>
        <translation>%1 %</translation>
    </message>
    <message>
        <source>  ·  %1 left</source>
        <translation>  ·  noch %1</translation>
    </message>
    <message>
        <source>Paused</source>
        <translation>Angehalten</translation>
    </message>
    <message>
        <source>&amp;Resume</source>
        <translation>&amp;Fortsetzen</translation>
    </message>
    <message>
        <source>Cancellation requested...</source>
        <translation>Abbruch angefordert…</translation>
    </message>
</context>
<context>
    <name>mezzanine::JobReport</name>
    <message>
        <source>Downloading video...</source>
        <translation>Lade Video herunter…</translation>
    </message>
    <message>
        <source>Converting video...</source>
        <translation>Konvertiere Video…</translation>
    </message>
    <message>
        <source>%1%</source>
        <translation>%1 %</translation>
    </message>
    <message>
        <source> · %1 left</source>
        <translation> · noch %1</translation>
    </message>
    <message>
        <source>already compatible with DaVinci Resolve</source>
        <translation>bereits mit DaVinci Resolve kompatibel</translation>
    </message>
    <message>
        <source>converted before: </source>
        <translation>früher konvertiert: </translation>
    </message>
    <message>
        <source> and its proxy</source>
        <translation> und sein Proxy</translation>
    </message>
    <message>
        <source>Error: </source>
        <translation>Fehler: </translation>
    </message>
    <message>
        <source>Error: %1 of %2 sources failed.</source>
        <translation>Fehler: %1 von %2 Quellen sind fehlgeschlagen.</translation>
    </message>
    <message>
        <source>Conversion cancelled.</source>
        <translation>Konvertierung abgebrochen.</translation>
    </message>
    <message>
        <source>Conversion successful!</source>
        <translation>Konvertierung gelungen!</translation>
    </message>
    <message>
        <source>Ready</source>
        <translation>Bereit</translation>
    </message>
    <message>
        <source>the folder</source>
        <translation>den Ordner</translation>
    </message>
</context>
<context>
    <name>mezzanine::KeptQueue</name>
    <message>
        <source>Restore</source>
        <translation>Wiederherstellen</translation>
    </message>
    <message>
        <source>Restore the source of the last session?</source>
        <translation>Die Quelle der letzten Sitzung wiederherstellen?</translation>
    </message>
    <message>
        <source>Restore the %1 sources of the last session?</source>
        <translation>Die %1 Quellen der letzten Sitzung wiederherstellen?</translation>
    </message>
    <message>
        <source>&amp;Restore</source>
        <translation>&amp;Wiederherstellen</translation>
    </message>
    <message>
        <source>Start &amp;Empty</source>
        <translation>&amp;Leer beginnen</translation>
    </message>
</context>
<context>
    <name>mezzanine::Look</name>
    <message>
        <source>Dark &amp;Mode</source>
        <translation>Dunkler &amp;Modus</translation>
    </message>
    <message>
        <source>Could not load colour theme &apos;%1&apos;: %2. Using built-in colours.</source>
        <translation>Das Farbschema „%1“ konnte nicht geladen werden: %2. Die eingebauten Farben werden verwendet.</translation>
    </message>
</context>
<context>
    <name>mezzanine::LooksDialog</name>
    <message>
        <source>Video and Sound</source>
        <translation>Bild und Ton</translation>
    </message>
    <message>
        <source>&amp;LUT:</source>
        <translation>&amp;LUT:</translation>
    </message>
    <message>
        <source>A 3D LUT (.cube) applied to each clip, and so to its proxy.</source>
        <translation>Eine 3D-LUT (.cube), die auf jeden Clip angewandt wird und damit auch auf seinen Proxy.</translation>
    </message>
    <message>
        <source>&amp;Proxy LUT:</source>
        <translation>&amp;Proxy-LUT:</translation>
    </message>
    <message>
        <source>A 3D LUT (.cube) applied to the proxies only: log footage graded later, its proxies viewable now.</source>
        <translation>Eine 3D-LUT (.cube) nur für die Proxys: Log-Material wird später gegradet, seine Proxys sind gleich ansehbar.</translation>
    </message>
    <message>
        <source>Burn in the &amp;timecode</source>
        <translation>Den &amp;Timecode einbrennen</translation>
    </message>
    <message>
        <source>Burn in the &amp;name</source>
        <translation>Den &amp;Namen einbrennen</translation>
    </message>
    <message>
        <source>Burnt in on the proxies and the upload file, never on a clip for DaVinci Resolve.</source>
        <translation>Eingebrannt in die Proxys und die Datei zum Hochladen, nie in einen Clip für DaVinci Resolve.</translation>
    </message>
    <message>
        <source>all</source>
        <translation>alle</translation>
    </message>
    <message>
        <source>The sound tracks kept, in this order: their numbers from 1, separated by commas (1,3).</source>
        <translation>Die behaltenen Tonspuren, in dieser Reihenfolge: ihre Nummern ab 1, durch Kommas getrennt (1,3).</translation>
    </message>
    <message>
        <source>&amp;Sound tracks:</source>
        <translation>Ton&amp;spuren:</translation>
    </message>
    <message>
        <source>Split &amp;channels into mono tracks</source>
        <translation>&amp;Kanäle in Monospuren aufteilen</translation>
    </message>
    <message>
        <source>Each channel of each track kept as a mono track of its own, labelled by its channel.</source>
        <translation>Jeder Kanal jeder behaltenen Spur als eigene Monospur, nach ihrem Kanal benannt.</translation>
    </message>
    <message>
        <source>none</source>
        <translation>keine</translation>
    </message>
    <message>
        <source>Choose…</source>
        <translation>Wählen…</translation>
    </message>
    <message>
        <source>Sound tracks takes their numbers from 1, each once, separated by commas (1,3), not &apos;%1&apos;.</source>
        <translation>Tonspuren nimmt ihre Nummern ab 1, jede einmal, durch Kommas getrennt (1,3), nicht „%1“.</translation>
    </message>
</context>
<context>
    <name>mezzanine::LooksPanel</name>
    <message>
        <source>&amp;Video &amp;&amp; Sound…</source>
        <translation>Bi&amp;ld &amp;&amp; Ton…</translation>
    </message>
    <message>
        <source>LUTs, the timecode and the name burnt into review copies, the sound tracks.</source>
        <translation>LUTs, Timecode und Name eingebrannt in Ansichtskopien, die Tonspuren.</translation>
    </message>
    <message>
        <source>LUT %1</source>
        <translation>LUT %1</translation>
    </message>
    <message>
        <source>proxy LUT %1</source>
        <translation>Proxy-LUT %1</translation>
    </message>
    <message>
        <source>burnt in: %1</source>
        <translation>eingebrannt: %1</translation>
    </message>
    <message>
        <source>sound tracks %1</source>
        <translation>Tonspuren %1</translation>
    </message>
    <message>
        <source>channels split</source>
        <translation>Kanäle aufgeteilt</translation>
    </message>
</context>
<context>
    <name>mezzanine::OutputFolder</name>
    <message>
        <source>&amp;Output Directory:</source>
        <translation>&amp;Zielordner:</translation>
    </message>
    <message>
        <source>No directory selected</source>
        <translation>Kein Ordner gewählt</translation>
    </message>
    <message>
        <source>Make the folder?</source>
        <translation>Den Ordner anlegen?</translation>
    </message>
    <message>
        <source>The output directory &apos;%1&apos; does not exist. Make it?</source>
        <translation>Den Zielordner „%1“ gibt es nicht. Anlegen?</translation>
    </message>
    <message>
        <source>&amp;Make Folder</source>
        <translation>Ordner &amp;anlegen</translation>
    </message>
    <message>
        <source>&amp;Don&apos;t Make</source>
        <translation>&amp;Nicht anlegen</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>Fehler</translation>
    </message>
    <message>
        <source>Could not create the folder &apos;%1&apos;.</source>
        <translation>Der Ordner „%1“ konnte nicht angelegt werden.</translation>
    </message>
    <message>
        <source>Select D&amp;irectory</source>
        <translation>Ordner &amp;wählen</translation>
    </message>
</context>
<context>
    <name>mezzanine::PresetsMenu</name>
    <message>
        <source>M&amp;y Presets</source>
        <translation>Meine Vorla&amp;gen</translation>
    </message>
    <message>
        <source>Keep the current choices under a name, or take the choices of one kept before.</source>
        <translation>Die aktuelle Auswahl unter einem Namen speichern oder die Auswahl einer früher gespeicherten übernehmen.</translation>
    </message>
    <message>
        <source>&amp;Save Current Choices...</source>
        <translation>Aktuelle Auswahl &amp;speichern…</translation>
    </message>
    <message>
        <source>No presets kept yet</source>
        <translation>Noch keine Vorlagen gespeichert</translation>
    </message>
    <message>
        <source>File &amp;Names...</source>
        <translation>Datei&amp;namen…</translation>
    </message>
    <message>
        <source>&amp;When a File Is Finished...</source>
        <translation>&amp;Wenn eine Datei fertig ist…</translation>
    </message>
    <message>
        <source>&amp;Delete</source>
        <translation>&amp;Löschen</translation>
    </message>
    <message>
        <source>Save Preset</source>
        <translation>Vorlage speichern</translation>
    </message>
    <message>
        <source>Name of the preset:</source>
        <translation>Name der Vorlage:</translation>
    </message>
    <message>
        <source>Preset not saved</source>
        <translation>Vorlage nicht gespeichert</translation>
    </message>
    <message>
        <source>Replace Preset</source>
        <translation>Vorlage ersetzen</translation>
    </message>
    <message>
        <source>A preset named &apos;%1&apos; is kept already. Replace it with the current choices?</source>
        <translation>Eine Vorlage namens „%1“ ist schon gespeichert. Durch die aktuelle Auswahl ersetzen?</translation>
    </message>
    <message>
        <source>&amp;Keep It</source>
        <translation>&amp;Behalten</translation>
    </message>
    <message>
        <source>&amp;Replace</source>
        <translation>&amp;Ersetzen</translation>
    </message>
    <message>
        <source>Preset not taken</source>
        <translation>Vorlage nicht übernommen</translation>
    </message>
    <message>
        <source>File Names</source>
        <translation>Dateinamen</translation>
    </message>
    <message>
        <source>What the finished files are called, the extension aside: {stem}, {codec}, {quality}, {profile}, {date}, {reel}, {timecode} and {n} stand for the source&apos;s own. Empty: the usual names.</source>
        <translation>Wie die fertigen Dateien heißen, die Endung beiseite: {stem}, {codec}, {quality}, {profile}, {date}, {reel}, {timecode} und {n} stehen für die Angaben der Quelle. Leer: die üblichen Namen.</translation>
    </message>
    <message>
        <source>File names not changed</source>
        <translation>Dateinamen nicht geändert</translation>
    </message>
    <message>
        <source>When a File Is Finished</source>
        <translation>Wenn eine Datei fertig ist</translation>
    </message>
    <message>
        <source>The program to run on each finished file, its path the one argument (no shell). Empty: none.</source>
        <translation>Das Programm, das für jede fertige Datei läuft, mit ihrem Pfad als einzigem Argument (ohne Shell). Leer: keines.</translation>
    </message>
    <message>
        <source>Finish command not changed</source>
        <translation>Abschlussbefehl nicht geändert</translation>
    </message>
    <message>
        <source>Delete Preset</source>
        <translation>Vorlage löschen</translation>
    </message>
    <message>
        <source>Delete the preset &apos;%1&apos;?</source>
        <translation>Die Vorlage „%1“ löschen?</translation>
    </message>
    <message>
        <source>Preset not deleted</source>
        <translation>Vorlage nicht gelöscht</translation>
    </message>
</context>
<context>
    <name>mezzanine::QueuePanel</name>
    <message>
        <source>&amp;Select video file or enter URL:</source>
        <translation>&amp;Videodatei wählen oder URL eingeben:</translation>
    </message>
    <message>
        <source>No file selected</source>
        <translation>Keine Datei gewählt</translation>
    </message>
    <message>
        <source>Sources</source>
        <translation>Quellen</translation>
    </message>
    <message>
        <source>Turns videos and web videos into QuickTime files with DNxHR or ProRes picture and PCM sound that DaVinci Resolve on Linux imports as they are.</source>
        <translation>Macht aus Videos und Webvideos QuickTime-Dateien mit DNxHR- oder ProRes-Bild und PCM-Ton, die DaVinci Resolve unter Linux so, wie sie sind, importiert.</translation>
    </message>
    <message>
        <source>&amp;Browse</source>
        <translation>&amp;Durchsuchen</translation>
    </message>
    <message>
        <source>Add &amp;Folder…</source>
        <translation>&amp;Ordner hinzufügen…</translation>
    </message>
    <message>
        <source>Adds the videos in a folder and below it; the tree is kept below the output directory.</source>
        <translation>Fügt die Videos in einem Ordner und darunter hinzu; die Ordnerstruktur bleibt unter dem Zielordner erhalten.</translation>
    </message>
    <message>
        <source>C&amp;lear Finished</source>
        <translation>Fertige &amp;entfernen</translation>
    </message>
    <message>
        <source>Removes the rows that are done from the list.</source>
        <translation>Entfernt die fertigen Zeilen aus der Liste.</translation>
    </message>
</context>
<context>
    <name>mezzanine::RangeDialog</name>
    <message>
        <source>Set Range</source>
        <translation>Bereich festlegen</translation>
    </message>
    <message>
        <source>%1 is %2 long.</source>
        <translation>%1 ist %2 lang.</translation>
    </message>
    <message>
        <source>%1: its length is not known yet.</source>
        <translation>%1: Die Länge ist noch nicht bekannt.</translation>
    </message>
    <message>
        <source>the start</source>
        <translation>der Anfang</translation>
    </message>
    <message>
        <source>the end</source>
        <translation>das Ende</translation>
    </message>
    <message>
        <source>Seconds (75.5), MM:SS, HH:MM:SS.mmm, or a timecode HH:MM:SS:FF at the source&apos;s rate; from the source&apos;s start.</source>
        <translation>Sekunden (75.5), MM:SS, HH:MM:SS.mmm oder ein Timecode HH:MM:SS:FF in der Bildrate der Quelle; vom Anfang der Quelle an.</translation>
    </message>
    <message>
        <source>&amp;In:</source>
        <translation>&amp;Von:</translation>
    </message>
    <message>
        <source>&amp;Out:</source>
        <translation>&amp;Bis:</translation>
    </message>
    <message>
        <source>In</source>
        <translation>Von</translation>
    </message>
    <message>
        <source>Out</source>
        <translation>Bis</translation>
    </message>
    <message>
        <source>The range %1 is not inside the source, which is %2 long.</source>
        <translation>Der Bereich %1 liegt nicht in der Quelle, die %2 lang ist.</translation>
    </message>
    <message>
        <source>%1 %2 counts %3 frames; the source has %4 a second.</source>
        <translation>%1 %2 zählt %3 Bilder; die Quelle hat %4 in der Sekunde.</translation>
    </message>
    <message>
        <source>&amp;Set Range</source>
        <translation>&amp;Festlegen</translation>
    </message>
    <message>
        <source>&amp;Cancel</source>
        <translation>&amp;Abbrechen</translation>
    </message>
</context>
<context>
    <name>mezzanine::RowActions</name>
    <message>
        <source>&amp;Open</source>
        <translation>Ö&amp;ffnen</translation>
    </message>
    <message>
        <source>Show in &amp;Folder</source>
        <translation>Im &amp;Ordner zeigen</translation>
    </message>
    <message>
        <source>Show &amp;Log/Details</source>
        <translation>&amp;Protokoll/Details zeigen</translation>
    </message>
    <message>
        <source>Set Ran&amp;ge…</source>
        <translation>&amp;Bereich festlegen…</translation>
    </message>
    <message>
        <source>Converts only part of this source: from an in point to an out point.</source>
        <translation>Konvertiert nur einen Teil dieser Quelle: von einem Anfangs- bis zu einem Endpunkt.</translation>
    </message>
    <message>
        <source>Convert &amp;Again</source>
        <translation>&amp;Noch einmal konvertieren</translation>
    </message>
    <message>
        <source>&amp;Remove</source>
        <translation>&amp;Entfernen</translation>
    </message>
    <message>
        <source>&amp;Cancel</source>
        <translation>&amp;Abbrechen</translation>
    </message>
    <message>
        <source>Stops this source; the rest of the batch goes on.</source>
        <translation>Hält diese Quelle an; der Rest des Stapels läuft weiter.</translation>
    </message>
    <message>
        <source>Clear Fi&amp;nished</source>
        <translation>Fertige en&amp;tfernen</translation>
    </message>
    <message>
        <source>the file</source>
        <translation>die Datei</translation>
    </message>
    <message>
        <source>the folder</source>
        <translation>den Ordner</translation>
    </message>
    <message>
        <source>Details</source>
        <translation>Details</translation>
    </message>
    <message>
        <source>Source: </source>
        <translation>Quelle: </translation>
    </message>
    <message>
        <source>State: </source>
        <translation>Zustand: </translation>
    </message>
    <message>
        <source>Facts: </source>
        <translation>Angaben: </translation>
    </message>
    <message>
        <source>Output: </source>
        <translation>Ausgabe: </translation>
    </message>
    <message>
        <source>Cause: </source>
        <translation>Ursache: </translation>
    </message>
    <message>
        <source>Log: </source>
        <translation>Protokoll: </translation>
    </message>
    <message>
        <source>Last 20 lines of log:</source>
        <translation>Die letzten 20 Zeilen des Protokolls:</translation>
    </message>
    <message>
        <source>Could not read log file: </source>
        <translation>Das Protokoll konnte nicht gelesen werden: </translation>
    </message>
    <message>
        <source>&amp;OK</source>
        <translation>&amp;OK</translation>
    </message>
    <message>
        <source>Open &amp;Log</source>
        <translation>&amp;Protokoll öffnen</translation>
    </message>
    <message>
        <source>the log</source>
        <translation>das Protokoll</translation>
    </message>
</context>
<context>
    <name>mezzanine::SourcesModel</name>
    <message>
        <source>Source: </source>
        <translation>Quelle: </translation>
    </message>
    <message>
        <source>
Range: </source>
        <translation>
Bereich: </translation>
    </message>
    <message>
        <source>
Output: </source>
        <translation>
Ausgabe: </translation>
    </message>
    <message>
        <source>can&apos;t be read: </source>
        <translation>nicht lesbar: </translation>
    </message>
    <message>
        <source>ready</source>
        <translation>bereit</translation>
    </message>
    <message>
        <source>waiting</source>
        <translation>wartet</translation>
    </message>
    <message>
        <source>downloading</source>
        <translation>wird geladen</translation>
    </message>
    <message>
        <source>converting</source>
        <translation>wird konvertiert</translation>
    </message>
    <message>
        <source>done</source>
        <translation>fertig</translation>
    </message>
    <message>
        <source>failed</source>
        <translation>fehlgeschlagen</translation>
    </message>
    <message>
        <source>cancelled</source>
        <translation>abgebrochen</translation>
    </message>
    <message>
        <source>arriving — waiting until it is complete</source>
        <translation>kommt an — wartet, bis sie vollständig ist</translation>
    </message>
</context>
<context>
    <name>mezzanine::VideoConverterGUI</name>
    <message>
        <source>Video Converter</source>
        <translation>Videokonverter</translation>
    </message>
    <message>
        <source>&amp;Keep Converting</source>
        <translation>&amp;Weiter konvertieren</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>Fehler</translation>
    </message>
    <message>
        <source>Please select a file or enter a URL.</source>
        <translation>Bitte eine Datei wählen oder eine URL eingeben.</translation>
    </message>
    <message>
        <source>Please select an output directory.</source>
        <translation>Bitte einen Zielordner wählen.</translation>
    </message>
    <message>
        <source>Nothing to convert</source>
        <translation>Nichts zu konvertieren</translation>
    </message>
    <message>
        <source>Every source in the list is converted already.</source>
        <translation>Jede Quelle in der Liste ist bereits konvertiert.</translation>
    </message>
    <message>
        <source>No source in the list is left to convert; these can&apos;t be read:
</source>
        <translation>In der Liste ist keine Quelle mehr zu konvertieren; diese sind nicht lesbar:
</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Stop converting?

What was converted so far stays in a valid file.</source>
        <translation>Konvertierung anhalten?

Was bisher konvertiert wurde, bleibt in einer gültigen Datei.</translation>
    </message>
    <message>
        <source>&amp;Stop Converting</source>
        <translation>Konvertierung &amp;anhalten</translation>
    </message>
</context>
<context>
    <name>mezzanine::WatchPanel</name>
    <message>
        <source>&amp;Watch a Folder…</source>
        <translation>Ordner &amp;beobachten…</translation>
    </message>
    <message>
        <source>Adds the videos in a folder, and each one that arrives there complete, and converts them; files converted before are passed over.</source>
        <translation>Fügt die Videos in einem Ordner hinzu, und jedes, das dort vollständig ankommt, und konvertiert sie; früher konvertierte Dateien werden übersprungen.</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>Fehler</translation>
    </message>
    <message>
        <source>Please select an output directory first: what arrives in the watched folder is converted into it.</source>
        <translation>Bitte zuerst einen Zielordner wählen: Was im beobachteten Ordner ankommt, wird dorthin konvertiert.</translation>
    </message>
    <message>
        <source>The output directory cannot be the watched folder itself; choose one beside it or inside it.</source>
        <translation>Der Zielordner kann nicht der beobachtete Ordner selbst sein; bitte einen daneben oder darin wählen.</translation>
    </message>
    <message>
        <source>Watch ended</source>
        <translation>Beobachtung beendet</translation>
    </message>
    <message>
        <source>Stop &amp;Watching</source>
        <translation>&amp;Beobachten beenden</translation>
    </message>
    <message>
        <source>Watching &apos;%1&apos;; click to stop.</source>
        <translation>Beobachte „%1“; zum Beenden klicken.</translation>
    </message>
    <message>
        <source>Ready</source>
        <translation>Bereit</translation>
    </message>
    <message>
        <source>Watching &apos;%1&apos;</source>
        <translation>Beobachte „%1“</translation>
    </message>
</context>
</TS>
