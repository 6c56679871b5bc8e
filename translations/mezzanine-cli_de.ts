<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
<context>
    <name>CommandLine</name>
    <message>
        <source>Local video files, folders of them, or http:// and https:// addresses.</source>
        <translation>Lokale Videodateien, Ordner davon oder Adressen mit http:// und https://.</translation>
    </message>
    <message>
        <source>SOURCE...</source>
        <translation>QUELLE…</translation>
    </message>
    <message>
        <source>Exit status: 0 every source converted (or passed over); 1 a source that will not convert as it is; 2 a usage error; 75 only failures for now (no room, the source being converted elsewhere, the output folder missing), worth trying again later; 128 + n stopped by signal n.</source>
        <translation>Rückgabewert: 0 jede Quelle umgewandelt (oder übersprungen); 1 eine Quelle, die sich so nicht umwandeln lässt; 2 ein Bedienfehler; 75 nur Fehler für den Moment (kein Platz, die Quelle wird anderswo umgewandelt, der Ausgabeordner fehlt), später erneut zu versuchen; 128 + n durch das Signal n beendet.</translation>
    </message>
    <message>
        <source>Converts videos, local files or web addresses, into DNxHR or ProRes .mov files with PCM audio.</source>
        <translation>Konvertiert Videos, lokale Dateien oder Webadressen, in DNxHR- oder ProRes-.mov-Dateien mit PCM-Ton.</translation>
    </message>
</context>
<context>
    <name>Options</name>
    <message>
        <source>Quality level: low, medium, high or archive.</source>
        <translation>Qualitätsstufe: low, medium, high oder archive.</translation>
    </message>
    <message>
        <source>level</source>
        <translation>Stufe</translation>
    </message>
    <message>
        <source>Browser whose cookies yt-dlp uses: none, %1.</source>
        <translation>Browser, dessen Cookies yt-dlp verwendet: none, %1.</translation>
    </message>
    <message>
        <source>browser</source>
        <translation>Browser</translation>
    </message>
    <message>
        <source>Directory for converted (and downloaded) files.</source>
        <translation>Ordner für konvertierte (und heruntergeladene) Dateien.</translation>
    </message>
    <message>
        <source>dir</source>
        <translation>Ordner</translation>
    </message>
    <message>
        <source>DaVinci Resolve edition the files are for: free or studio (Studio decodes H.264 and H.265, which are then kept).</source>
        <translation>Die Edition von DaVinci Resolve, für die die Dateien sind: free oder studio (Studio dekodiert H.264 und H.265, die dann erhalten bleiben).</translation>
    </message>
    <message>
        <source>edition</source>
        <translation>Edition</translation>
    </message>
    <message>
        <source>Write a file even for a source that Resolve reads as it is.</source>
        <translation>Auch für eine Quelle, die Resolve so liest, wie sie ist, eine Datei schreiben.</translation>
    </message>
    <message>
        <source>Pass over sources converted before (their output name exists).</source>
        <translation>Früher konvertierte Quellen überspringen (ihr Ausgabename existiert).</translation>
    </message>
    <message>
        <source>target</source>
        <translation>Ziel</translation>
    </message>
    <message>
        <source>Convert from this point of each source on: seconds (75.5), MM:SS, HH:MM:SS[.mmm] or a timecode HH:MM:SS:FF at the source&apos;s rate.</source>
        <translation>Jede Quelle ab dieser Stelle konvertieren: Sekunden (75.5), MM:SS, HH:MM:SS[.mmm] oder ein Timecode HH:MM:SS:FF in der Bildrate der Quelle.</translation>
    </message>
    <message>
        <source>time</source>
        <translation>Zeit</translation>
    </message>
    <message>
        <source>Convert up to this point of each source, in the same forms as --from.</source>
        <translation>Jede Quelle bis zu dieser Stelle konvertieren, in denselben Formen wie bei --from.</translation>
    </message>
    <message>
        <source>Also write a proxy of each clip for DaVinci Resolve into a Proxy folder beside it: half or quarter (of the width and height), or none.</source>
        <translation>Zu jedem Clip auch einen Proxy für DaVinci Resolve in einen Ordner Proxy daneben schreiben: half oder quarter (der Breite und Höhe) oder none.</translation>
    </message>
    <message>
        <source>size</source>
        <translation>Größe</translation>
    </message>
    <message>
        <source>%1 or %2</source>
        <translation>%1 oder %2</translation>
    </message>
    <message>
        <source>What to make: %1.</source>
        <translation>Was entsteht: %1.</translation>
    </message>
    <message>
        <source>Edit codec of a file for DaVinci Resolve: %1.</source>
        <translation>Schnitt-Codec einer Datei für DaVinci Resolve: %1.</translation>
    </message>
    <message>
        <source>codec</source>
        <translation>Codec</translation>
    </message>
    <message>
        <source>Codec of the proxies: %1 (the clip&apos;s codec when not given).</source>
        <translation>Codec der Proxys: %1 (ohne Angabe der des Clips).</translation>
    </message>
    <message>
        <source>n</source>
        <translation>n</translation>
    </message>
    <message>
        <source>How many sources to convert at once (default: one for each core this program may use, here %1, and no more than there are sources); each gets its share of the cores.</source>
        <translation>Wie viele Quellen gleichzeitig umgewandelt werden (Vorgabe: eine je Kern, den dieses Programm nutzen darf, hier %1, und nicht mehr, als es Quellen gibt); jede erhält ihren Anteil an den Kernen.</translation>
    </message>
    <message>
        <source>folder</source>
        <translation>Ordner</translation>
    </message>
    <message>
        <source>Converts the videos in a folder and below it, then keeps running and converts each one that arrives, once it is complete. The tree is kept below the output directory.</source>
        <translation>Konvertiert die Videos in einem Ordner und darunter, läuft dann weiter und konvertiert jedes, das ankommt, sobald es vollständig ist. Die Ordnerstruktur bleibt unter dem Zielordner erhalten.</translation>
    </message>
    <message>
        <source>seconds</source>
        <translation>Sekunden</translation>
    </message>
    <message>
        <source>With --watch: how long a new file must stay unchanged before it counts as complete (default: 5).</source>
        <translation>Mit --watch: wie lange eine neue Datei unverändert bleiben muss, bevor sie als vollständig gilt (Vorgabe: 5).</translation>
    </message>
    <message>
        <source>With --watch: looks through the folder every settle time instead of waiting for change notices (chosen by itself on network mounts, which send none).</source>
        <translation>Mit --watch: durchsucht den Ordner jeweils nach der Wartezeit, statt auf Änderungsmeldungen zu warten (von selbst gewählt auf Netzwerk-Mounts, die keine senden).</translation>
    </message>
    <message>
        <source>With --watch: takes symbolic links to files outside the watched folder too (by default they are passed over, so that whoever may drop files there cannot have other videos copied out).</source>
        <translation>Mit --watch: nimmt auch symbolische Verknüpfungen auf Dateien außerhalb des beobachteten Ordners (ohne diese Option werden sie übergangen, damit niemand, der Dateien dort ablegen darf, andere Videos herauskopieren lassen kann).</translation>
    </message>
    <message>
        <source>Of a source that holds several programmes (a broadcast&apos;s transport stream), convert programme n, its picture and its sound (default: the first with a picture).</source>
        <translation>Von einer Quelle mit mehreren Programmen (dem Transportstrom einer Sendung) Programm n umwandeln, sein Bild und seinen Ton (Vorgabe: das erste mit einem Bild).</translation>
    </message>
    <message>
        <source>name</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>Takes the choices kept in the preset of this name (see --save-preset); the options given here override them.</source>
        <translation>Übernimmt die Auswahl, die in der Vorlage dieses Namens gespeichert ist (siehe --save-preset); die hier angegebenen Optionen gehen ihr vor.</translation>
    </message>
    <message>
        <source>Keeps the choices given on this command line (target, codec, quality, edition, proxies, range, name template and the rest) as the preset of this name; without a source, does only that.</source>
        <translation>Speichert die auf dieser Befehlszeile getroffene Auswahl (Ziel, Codec, Qualität, Edition, Proxys, Bereich, Namensvorlage und der Rest) als Vorlage dieses Namens; ohne Quelle tut es nur das.</translation>
    </message>
    <message>
        <source>Prints the names of the presets kept, one a line, and exits.</source>
        <translation>Gibt die Namen der gespeicherten Vorlagen aus, einen je Zeile, und endet.</translation>
    </message>
    <message>
        <source>template</source>
        <translation>Vorlage</translation>
    </message>
    <message>
        <source>What the finished files are called, the extension aside: a template of the fields %1 (default: {stem}_DR_compatible).</source>
        <translation>Wie die fertigen Dateien heißen, die Endung beiseite: eine Vorlage aus den Feldern %1 (Vorgabe: {stem}_DR_compatible).</translation>
    </message>
    <message>
        <source>program</source>
        <translation>Programm</translation>
    </message>
    <message>
        <source>Runs this program on each file once it is finished, its path the one argument (no shell); a failure is a warning.</source>
        <translation>Führt dieses Programm für jede Datei aus, sobald sie fertig ist, mit ihrem Pfad als einzigem Argument (ohne Shell); ein Fehlschlag ist eine Warnung.</translation>
    </message>
    <message>
        <source>file</source>
        <translation>Datei</translation>
    </message>
    <message>
        <source>A 3D LUT (.cube) applied to each clip, and so to its proxy.</source>
        <translation>Eine 3D-LUT (.cube), die auf jeden Clip angewandt wird und damit auch auf seinen Proxy.</translation>
    </message>
    <message>
        <source>A 3D LUT (.cube) applied to the proxies only (log footage graded later, its proxies viewable now).</source>
        <translation>Eine 3D-LUT (.cube), die nur auf die Proxys angewandt wird (Log-Material wird später gegradet, seine Proxys sind gleich ansehbar).</translation>
    </message>
    <message>
        <source>what</source>
        <translation>was</translation>
    </message>
    <message>
        <source>Burn text into the review copies (the proxies and the upload file, never a clip for DaVinci Resolve): timecode, name or timecode,name.</source>
        <translation>Text in die Ansichtskopien einbrennen (die Proxys und die Datei zum Hochladen, nie einen Clip für DaVinci Resolve): timecode, name oder timecode,name.</translation>
    </message>
    <message>
        <source>numbers</source>
        <translation>Nummern</translation>
    </message>
    <message>
        <source>Keep only these sound tracks, in this order: their numbers from 1, separated by commas (1,3).</source>
        <translation>Nur diese Tonspuren behalten, in dieser Reihenfolge: ihre Nummern ab 1, durch Kommas getrennt (1,3).</translation>
    </message>
    <message>
        <source>Write each channel of each kept sound track as a mono track of its own, labelled by its channel.</source>
        <translation>Jeden Kanal jeder behaltenen Tonspur als eigene Monospur schreiben, nach ihrem Kanal benannt.</translation>
    </message>
</context>
<context>
    <name>Targets</name>
    <message>
        <source>%1 up to 1080 lines, %2 above</source>
        <translation>%1 bis 1080 Zeilen, %2 darüber</translation>
    </message>
    <message>
        <source>%1, 10-bit 4:2:2 at every size</source>
        <translation>%1, 10 Bit 4:2:2 in jeder Größe</translation>
    </message>
    <message>
        <source>H.264 at rate factor %1, AAC sound</source>
        <translation>H.264 mit Ratenfaktor %1, Ton AAC</translation>
    </message>
    <message>
        <source>DaVinci Resolve file (.mov)</source>
        <translation>Datei für DaVinci Resolve (.mov)</translation>
    </message>
    <message>
        <source>resolve (a .mov for DaVinci Resolve, in the codec --codec names)</source>
        <translation>resolve (eine .mov für DaVinci Resolve, im Codec, den --codec nennt)</translation>
    </message>
    <message>
        <source>Upload file (.mp4)</source>
        <translation>Datei zum Hochladen (.mp4)</translation>
    </message>
    <message>
        <source>upload (an H.264 .mp4 for video sites)</source>
        <translation>upload (eine H.264-.mp4 für Videoseiten)</translation>
    </message>
</context>
</TS>
