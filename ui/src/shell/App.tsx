import { useEffect, useState } from 'react';
import { invoke } from './bridge';

export interface AppInfo {
  name: string;
  version: string;
}

export function App() {
  const [info, setInfo] = useState<AppInfo | null>(null);
  const [error, setError] = useState<string | null>(null);

  useEffect(() => {
    let live = true;
    invoke<AppInfo>('app_info')
      .then((answer) => live && setInfo(answer))
      .catch((message: unknown) => live && setError(String(message)));
    return () => {
      live = false;
    };
  }, []);

  return (
    <main className="app-home">
      <h1 data-testid="product-name">{info?.name ?? 'Norvi'}</h1>
      {info && <p data-testid="product-version">Version {info.version}</p>}
      {error && (
        <div role="alert" className="app-error">
          {error}
        </div>
      )}
    </main>
  );
}
